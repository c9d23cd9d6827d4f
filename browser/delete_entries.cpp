#include "browser/delete_entries.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "browser/browser_screen.h"
#include "console/keyboard.h"
#include "store/config_file.h"
#include "store/log_file.h"
#include "store/number_forms.h"
#include "store/text_file.h"

namespace {

// A line's whole content: its names, its numbers, and its rates as the line
// writer puts them, so a line rewritten meanwhile by another copy (in the
// writer's form) is still the line the browser loaded.
std::string contentOf(std::string_view weekday, std::string_view month, std::uint16_t hour,
                      std::uint16_t minute, std::uint16_t day, std::uint16_t year,
                      std::uint16_t hoursOnLine, std::uint16_t minutesOnLine, Real hourlyRate,
                      Real surchargeRate) {
    std::string text;
    text += weekday;
    text += '\0';
    text += month;
    text += '\0';
    for (std::uint16_t number : {hour, minute, day, year, hoursOnLine, minutesOnLine}) {
        text += static_cast<char>(number >> 8);
        text += static_cast<char>(number & 0xff);
    }
    appendExponentForm(text, hourlyRate);
    appendExponentForm(text, surchargeRate);
    return text;
}

// The date and time fields alone: a quick first look before the content.
std::uint64_t stampOf(std::uint16_t hour, std::uint16_t minute, std::uint16_t day,
                      std::uint16_t year) {
    return (std::uint64_t{year} << 48) | (std::uint64_t{day} << 32) | (std::uint64_t{hour} << 16) |
           minute;
}

}  // namespace

DeleteOutcome deleteSelectedEntries(const BrowserTable& table) {
    // The selection, as contents with their counts: two identical lines
    // selected are two to delete, one selected of two leaves the other.
    std::unordered_map<std::string, int> toDelete;
    std::unordered_set<std::uint64_t> stamps;
    int selected = 0;
    for (const BrowserEntry& entry : table.entries) {
        if (!entry.selected) continue;
        ++selected;
        ++toDelete[contentOf(nameText(entry.weekdayName), nameText(entry.monthName), entry.hour,
                             entry.minute, entry.day, entry.year, entry.hoursOnLine,
                             entry.minutesOnLine, entry.hourlyRate, entry.surchargeRate)];
        stamps.insert(stampOf(entry.hour, entry.minute, entry.day, entry.year));
    }

    RateSettings settings;
    settings.dataDirectory = table.dataDirectory;
    const std::string sort = sortPath(settings);

    // The log is read again under the lock, as it now stands: lines recorded
    // since the browser loaded it stay, and each selected line is found by
    // its content wherever it now is. Every kept line is written anew by the
    // one line writer; the log itself stays untouched until SORTFILE.DAT,
    // whole and on disk, is renamed over it.
    Rewrite rewrite;
    beginRewrite(rewrite, logPath(settings));
    DeleteOutcome outcome;
    if (rewrite.exists) {
        TextFile source;
        openForReading(source, rewrite);
        TextFile temp;
        createReplacement(temp, rewrite, sort);
        LogEntry line;
        int deleted = 0;
        while (readLogLine(source, line)) {
            if (deleted < selected &&
                stamps.count(stampOf(line.hour, line.minute, line.day, line.year)) != 0) {
                auto found = toDelete.find(contentOf(
                    line.weekdayName, line.monthName, line.hour, line.minute, line.day, line.year,
                    line.hoursOnLine, line.minutesOnLine, line.hourlyRate, line.surchargeRate));
                if (found != toDelete.end() && found->second > 0) {
                    --found->second;
                    ++deleted;
                    continue;
                }
            }
            writeLogLine(temp, line);
            ++outcome.kept;
        }
        closeFile(source);
        outcome.missing = selected - deleted;
        if (outcome.kept > 0) {
            replaceFile(temp, rewrite);
        } else {
            // Nothing to keep: the unfinished SORTFILE.DAT goes with the log.
            closeFile(temp);
            eraseRewriteTarget(rewrite, sort);
        }
    } else {
        // Another copy deleted the whole log meanwhile.
        outcome.missing = selected;
        eraseRewriteTarget(rewrite, sort);
    }
    endRewrite(rewrite);
    return outcome;
}

bool confirmAndDelete(const BrowserTable& table, bool& done, bool& logChanged) {
    showPrompt(deletePrompt);
    int key = 0;
    do key = readKey();
    while (key != 'Y' && key != 'y' && key != 'N' && key != 'n');

    if (key == 'N' || key == 'n') {
        drawTotalLabel();
        return false;
    }
    // The browser opens again on the log as it now is, whatever another copy
    // did to it meanwhile.
    if (deleteSelectedEntries(table).kept > 0) done = false;
    logChanged = true;
    return true;
}

#include "store/log_delete.h"

#include "store/config_file.h"
#include "store/data_files.h"
#include "store/number_forms.h"
#include "store/synced_log.h"
#include "store/text_file.h"

namespace {

std::string contentOf(const LogEntry& entry) {
    std::string text;
    text += entry.weekdayName;
    text += '\0';
    text += entry.monthName;
    text += '\0';
    for (std::uint16_t number : {entry.hour, entry.minute, entry.day, entry.year, entry.hoursOnLine,
                                 entry.minutesOnLine}) {
        text += static_cast<char>(number >> 8);
        text += static_cast<char>(number & 0xff);
    }
    appendExponentForm(text, entry.hourlyRate);
    appendExponentForm(text, entry.surchargeRate);
    return text;
}

// The date and time fields alone: a quick first look before the content.
std::uint64_t stampOf(const LogEntry& entry) {
    return (std::uint64_t{entry.year} << 48) | (std::uint64_t{entry.day} << 32) |
           (std::uint64_t{entry.hour} << 16) | entry.minute;
}

}  // namespace

void addEntryToDelete(EntriesToDelete& entries, const LogEntry& entry) {
    ++entries.contents[contentOf(entry)];
    entries.stamps.insert(stampOf(entry));
    ++entries.count;
}

DeleteOutcome deleteLogEntries(EntriesToDelete entries, const std::string& dataDirectory) {
    RateSettings settings;
    settings.dataDirectory = dataDirectory;

    // The log is read again under the lock, as it now stands: lines recorded
    // since the entries were read stay, and each entry is found by its
    // content wherever it now is. Every kept line is written anew by the one
    // line writer; the log itself stays untouched until SORTFILE.DAT, whole
    // and on disk, is renamed over it.
    DeleteOutcome outcome;
    // Unless another copy deleted the whole log meanwhile.
    outcome.missing = entries.count;
    rewriteLogFile(
        settings, WhenMissing::leave,
        [&](const Rewrite&, TextFile& source, TextFile& temp, bool, LogChange& change) {
            LogEntry line;
            int deleted = 0;
            while (readLogLine(source, line)) {
                if (deleted < entries.count && entries.stamps.count(stampOf(line)) != 0) {
                    auto found = entries.contents.find(contentOf(line));
                    if (found != entries.contents.end() && found->second > 0) {
                        --found->second;
                        ++deleted;
                        change.removed.push_back(line);
                        continue;
                    }
                }
                writeLogLine(temp, line);
                ++outcome.kept;
            }
            outcome.missing = entries.count - deleted;
            // Nothing to keep: the unfinished SORTFILE.DAT goes
            // with the log.
            return outcome.kept > 0 ? Rewritten::replaced : Rewritten::erased;
        });
    return outcome;
}

#include "browser/browser_table.h"

#include <cstdint>
#include <vector>

#include "store/charges.h"
#include "store/config_file.h"
#include "store/file_system.h"
#include "store/log_scan.h"
#include "store/number_forms.h"
#include "store/text_file.h"

void setShortName(ShortName& name, std::string_view text) {
    const std::size_t length = text.size() < name.letters.size() ? text.size() : name.letters.size();
    name.letters.fill(' ');
    text.copy(name.letters.data(), length);
    name.length = static_cast<std::uint8_t>(length);
}

namespace {

void fillEntry(BrowserEntry& result, const LogEntry& entry, std::int32_t cents) {
    result.hour = entry.hour;
    result.minute = entry.minute;
    setShortName(result.weekdayName, entry.weekdayName);
    result.day = entry.day;
    setShortName(result.monthName, entry.monthName);
    result.year = entry.year;
    result.hoursOnLine = entry.hoursOnLine;
    result.minutesOnLine = entry.minutesOnLine;
    result.hourlyRate = entry.hourlyRate;
    result.surchargeRate = entry.surchargeRate;
    result.cost = cents / Real{100};
    result.selected = false;
}

// Fills the table from the parts of view, part i from slot counts[0] + ...
// + counts[i - 1] on. False, with the table in no fit state, when a part does
// not hold exactly its count of good entries, or the log does not end with
// the last part counted.
bool fillTable(BrowserTable& table, LogView& view, const std::vector<std::int64_t>& counts) {
    const std::size_t parts = counts.size();
    std::vector<std::size_t> firstSlot(parts + 1);
    for (std::size_t i = 0; i < parts; ++i) firstSlot[i + 1] = firstSlot[i] + static_cast<std::size_t>(counts[i]);
    table.entries.clear();
    table.entries.resize(firstSlot[parts]);
    std::vector<char> fits(view.parts.size(), 0);
    forEachPart(view, [&](std::size_t index) {
        LogPart& part = view.parts[index];
        LogEntry entry;
        if (index >= parts) {
            // Past the last part counted the log must have ended.
            fits[index] = parts > 0 && view.parts.size() > parts;
            return;
        }
        std::int32_t cents = 0;
        BrowserEntry* slot = table.entries.data() + firstSlot[index];
        BrowserEntry* last = table.entries.data() + firstSlot[index + 1];
        while (slot < last && readPartEntry(part, entry) && entryCentsInRange(entry, cents)) fillEntry(*slot++, entry, cents);
        // Exactly the count, then the part's end, or the log's in the last.
        bool ended = !readPartEntry(part, entry) && part.failedError == 0 && part.readError == 0;
        fits[index] = slot == last && ended && part.endsLog == (index + 1 == parts && parts < view.parts.size());
    });
    for (char fit : fits)
        if (!fit) return false;
    return true;
}

}  // namespace

BrowserEntry browserEntryFrom(const LogEntry& entry) {
    BrowserEntry result;
    fillEntry(result, entry, roundToInteger(entryCharge(entry) * 100));
    return result;
}

bool loadBrowserTable(BrowserTable& table) {
    table.entries.clear();
    table.entryCount = 0;
    const RateSettings settings = loadRateSettings();
    table.dataDirectory = settings.dataDirectory;
    const std::string path = logPath(settings);
    if (!fileExists(path)) return false;

    // Each part of the log is read by a thread of its own, straight into
    // its own slots of the table; where those begin comes from the counts of
    // entries in the parts. The month total at start-up, or an earlier load,
    // left them for this very file; otherwise a first pass counts them.
    LogView view;
    openLogView(view, path);
    std::vector<std::int64_t> counts;
    bool filled = recalledEntryCounts(view, counts) && fillTable(table, view, counts);
    // The counts were not this file's after all, or the log changed in place
    // while it was read: count afresh, a few times at most.
    constexpr int mostCounts = 3;
    for (int pass = 0; !filled && pass < mostCounts; ++pass) {
        rewindLogView(view);
        forEachPart(view, [&](std::size_t index) {
            LogPart& part = view.parts[index];
            LogEntry entry;
            std::int32_t cents = 0;
            while (readPartEntry(part, entry)) {
                if (!chargeCannotOverflow(entry) && !entryCentsInRange(entry, cents)) {
                    failPart(part, 207, "roundToInteger");
                    break;
                }
            }
        });
        // The first bad line ends the program here, before any slot is
        // filled.
        const std::size_t parts = partsInLog(view);
        counts.clear();
        for (std::size_t i = 0; i < parts; ++i) counts.push_back(view.parts[i].entries);
        rewindLogView(view);
        filled = fillTable(table, view, counts);
    }
    // Never a table of empty slots: a log that will not read the same twice
    // is a failed read.
    if (!filled) failFileOperation(100, "read", view.name);
    closeLogView(view);
    table.entryCount = static_cast<int>(table.entries.size());
    return true;
}

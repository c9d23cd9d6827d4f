#include "browser/browser_table.h"

#include <cstdint>
#include <vector>

#include "store/charges.h"
#include "store/config_file.h"
#include "store/data_files.h"
#include "store/file_names.h"
#include "store/log_scan.h"
#include "store/number_forms.h"
#include "store/table_load.h"
#include "store/text_file.h"

namespace {

void fillEntry(BrowserEntry& result, const LogEntry& entry, std::int32_t cents) {
    result.entry = compactEntryOf(entry);
    result.cost = cents / Real{100};
}

// Reads a part to its end, its entries counted, their charges checked.
void countPart(LogPart& part) {
    LogEntry entry;
    std::int32_t cents = 0;
    while (readPartEntry(part, entry)) {
        if (!chargeCannotOverflow(entry) && !entryCentsInRange(entry, cents)) {
            failPart(part, 207, "roundToInteger");
            return;
        }
    }
}

// Fills the table with the parts' counts (store/table_load.h): each part
// exactly its count of good entries, then the part's end, or the log's in
// the last part counted. False, with the table in no fit state, when one
// does not.
bool fillTable(LogView& view, BrowserTable& table, const std::vector<std::int64_t>& counts) {
    // Counts not known (a part not read to its end) place nothing.
    if (counts.empty()) return false;
    const std::vector<std::size_t> first = firstSlots(counts);
    const std::size_t counted = counts.size();
    table.entries.clear();
    table.entries.resize(first.back());
    return fillEveryPart(
        view, first, [&](LogPart& part, std::size_t index, std::size_t from, std::size_t to) {
            LogEntry entry;
            std::int32_t cents = 0;
            BrowserEntry* slot = table.entries.data() + from;
            BrowserEntry* last = table.entries.data() + to;
            while (slot < last && readPartEntry(part, entry) && entryCentsInRange(entry, cents))
                fillEntry(*slot++, entry, cents);
            bool ended = !readPartEntry(part, entry) && !partStopped(part);
            return slot == last && ended &&
                   part.endsLog == (index + 1 == counted && counted < view.parts.size());
        });
}

}  // namespace

bool loadBrowserTable(BrowserTable& table, LogCounts& counts) {
    table.entries.clear();
    table.entryCount = 0;
    const RateSettings settings = loadRateSettings();
    table.dataDirectory = settings.dataDirectory;
    const std::string path = logPath(settings);
    TextFile log;
    if (!openIfPresent(log, path, NotAFile::isNone)) return false;

    LogView view;
    openLogView(view, log);
    closeFile(log);
    bool filled = countsFitView(view, counts) && fillTable(view, table, counts.entries);
    // The counts were not this file's after all, or the log changed in place
    // while it was read: count afresh, a few times at most.
    constexpr int mostCounts = 3;
    for (int pass = 0; !filled && pass < mostCounts; ++pass) {
        countEveryPart(view, countPart);
        // The first bad line ends the program here, before any slot is
        // filled.
        keepEntryCounts(view, partsInLog(view), counts);
        filled = fillTable(view, table, counts.entries);
    }
    // Never a table of empty slots: a log that will not read the same twice
    // is a failed read.
    if (!filled) failFileOperation(100, "read", view.name);
    closeLogView(view);
    table.entryCount = static_cast<int>(table.entries.size());
    return true;
}

bool loadBrowserTable(BrowserTable& table) {
    LogCounts counts;
    return loadBrowserTable(table, counts);
}

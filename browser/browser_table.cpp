#include "browser/browser_table.h"

#include <cstdint>
#include <vector>

#include "store/charges.h"
#include "store/config_file.h"
#include "store/file_names.h"
#include "store/log_scan.h"
#include "store/number_forms.h"
#include "store/text_file.h"

void setShortName(ShortName& name, std::string_view text) {
    const std::size_t length =
        text.size() < name.letters.size() ? text.size() : name.letters.size();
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

// The table loaded over several cores: each part of the log is read by a
// thread of its own, straight into its own slots of the table; where those
// begin comes from the counts of entries in the parts, taken by a first
// pass over the parts when they are not known.
struct TableLoad {
    LogView view;
    PartQueue queue;
    bool counting = false;
    BrowserTable* table = nullptr;
    std::size_t parts = 0;               // the parts that count
    std::vector<std::size_t> firstSlot;  // part i fills from firstSlot[i] on
    std::vector<char> fits;              // part i held exactly its count
};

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

// Fills the slots of part index: exactly its count of good entries, then
// the part's end, or the log's in the last part counted.
bool fillPart(TableLoad& load, std::size_t index) {
    LogPart& part = load.view.parts[index];
    // Past the last part counted the log must have ended.
    if (index >= load.parts) return load.parts > 0 && load.view.parts.size() > load.parts;
    LogEntry entry;
    std::int32_t cents = 0;
    BrowserEntry* slot = load.table->entries.data() + load.firstSlot[index];
    BrowserEntry* last = load.table->entries.data() + load.firstSlot[index + 1];
    while (slot < last && readPartEntry(part, entry) && entryCentsInRange(entry, cents))
        fillEntry(*slot++, entry, cents);
    bool ended = !readPartEntry(part, entry) && !partStopped(part);
    return slot == last && ended &&
           part.endsLog == (index + 1 == load.parts && load.parts < load.view.parts.size());
}

void loadParts(TableLoad& load) {
    for (std::size_t index; takePart(load.queue, index);) {
        if (load.counting)
            countPart(load.view.parts[index]);
        else
            load.fits[index] = fillPart(load, index);
    }
}

// One pass over every part, from their starts.
void readEveryPart(TableLoad& load) {
    rewindLogView(load.view);
    load.queue.next = 0;
    load.queue.count = load.view.parts.size();
    runOnThreads(helperThreads(load.view, load.queue.count), [&](std::size_t) { loadParts(load); });
}

// Fills the table with the parts' counts. False, with the table in no fit
// state, when a part does not hold exactly its count of good entries, or the
// log does not end with the last part counted.
bool fillTable(TableLoad& load, const std::vector<std::int64_t>& counts) {
    load.counting = false;
    load.parts = counts.size();
    load.firstSlot.assign(load.parts + 1, 0);
    for (std::size_t i = 0; i < load.parts; ++i)
        load.firstSlot[i + 1] = load.firstSlot[i] + static_cast<std::size_t>(counts[i]);
    load.table->entries.clear();
    load.table->entries.resize(load.firstSlot[load.parts]);
    load.fits.assign(load.view.parts.size(), 0);
    readEveryPart(load);
    for (char fit : load.fits)
        if (!fit) return false;
    return true;
}

}  // namespace

bool loadBrowserTable(BrowserTable& table, LogCounts& counts) {
    table.entries.clear();
    table.entryCount = 0;
    const RateSettings settings = loadRateSettings();
    table.dataDirectory = settings.dataDirectory;
    const std::string path = logPath(settings);
    if (!fileExists(path)) return false;

    TableLoad load;
    load.table = &table;
    openLogView(load.view, path);
    bool filled = countsFitView(load.view, counts) && fillTable(load, counts.entries);
    // The counts were not this file's after all, or the log changed in place
    // while it was read: count afresh, a few times at most.
    constexpr int mostCounts = 3;
    for (int pass = 0; !filled && pass < mostCounts; ++pass) {
        load.counting = true;
        readEveryPart(load);
        // The first bad line ends the program here, before any slot is
        // filled.
        keepEntryCounts(load.view, partsInLog(load.view), counts);
        filled = fillTable(load, counts.entries);
    }
    // Never a table of empty slots: a log that will not read the same twice
    // is a failed read.
    if (!filled) failFileOperation(100, "read", load.view.name);
    closeLogView(load.view);
    table.entryCount = static_cast<int>(table.entries.size());
    return true;
}

bool loadBrowserTable(BrowserTable& table) {
    LogCounts counts;
    return loadBrowserTable(table, counts);
}

#pragma once
// The browser's table: every entry of the log in file order, each with its
// cost worked out once at load and its selection mark.

#include <string>

#include "store/compact_entry.h"
#include "store/large_table.h"
#include "store/log_scan.h"
#include "store/real.h"

struct BrowserEntry {
    CompactEntry entry;  // its mark, entry.selected, in room it has anyway
    Real cost = 0;       // whole cents, from the entry's own rates
};

// Entry i (1-based) stands for line i of the log as it was loaded; the
// delete relies on that to know which lines to keep.
struct BrowserTable {
    // Room taken without writing every slot first: the loader's threads
    // fill the slots, each its own, and nothing is written twice.
    LargeTable<BrowserEntry, TablePages::plain> entries;
    int entryCount = 0;
    std::string dataDirectory;  // where the log was found; the delete writes there
};

// Entry index, 1 to entryCount.
inline BrowserEntry& entryAt(BrowserTable& table, int index) {
    return table.entries[static_cast<std::size_t>(index - 1)];
}
inline const BrowserEntry& entryAt(const BrowserTable& table, int index) {
    return table.entries[static_cast<std::size_t>(index - 1)];
}

// Reads the data directory from the configuration and every entry of the log
// into table. False (and an empty table) when there is no log; a log without
// entries is found and gives entryCount 0.
// counts, the entries of the log's parts from the month total or an earlier
// load, spare a counting pass when they are of this very file; a load that
// counts afresh leaves its own there.
bool loadBrowserTable(BrowserTable& table, LogCounts& counts);
bool loadBrowserTable(BrowserTable& table);

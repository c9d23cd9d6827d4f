#pragma once
// Deleting entries from the log: a rewrite under the lock that takes out
// exactly the given lines and keeps every other.

#include <string>
#include <unordered_map>

#include "store/log_entry.h"
#include "store/log_file.h"

// The entries to delete, each by value (sameEntry): its names, its numbers,
// and its rates as the line writer puts them, so a line rewritten meanwhile
// by another copy (in the writer's form) is still the line that was loaded.
// The same entry added twice is two lines to delete.
struct EntriesToDelete {
    std::unordered_map<LogEntry, int, EntryHash, SameEntry> contents;  // each with its count
    int count = 0;
};
void addEntryToDelete(EntriesToDelete& entries, const LogEntry& entry);

struct DeleteOutcome {
    int kept = 0;     // lines left in the log
    int missing = 0;  // entries no longer in the log (another copy deleted them)
};

// Rewrites the log (MARLEK.DAT in dataDirectory) without the entries, under
// the lock: the log is read again as it now stands and exactly those lines
// go, found by their content and counted; every other line stays, those
// recorded since the entries were read included. The kept lines go to
// SORTFILE.DAT, which then takes the log's place; when nothing is kept the
// log is erased.
DeleteOutcome deleteLogEntries(EntriesToDelete entries, const std::string& dataDirectory);

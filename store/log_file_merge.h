#pragma once
// Three copies of a log merged into the first, for a merge driver: the
// entries of each read whole, merged as values (store/entry_merge.h), and
// the result written over the first through the safe replacement, the lines
// kept copied as they stand where the writer would write them the same.

#include <string_view>

#include "store/entry_merge.h"
#include "store/file_system.h"
#include "store/log_entries.h"
#include "store/log_scan.h"
#include "store/text_file.h"

struct LogFileMerge {
    Rewrite rewrite;  // of ours: its lock held from the start to the end
    TextFile oursFile;
    LogView oursView;
    LogEntries ours;
    LogEntries base;
    LogEntries theirs;
    EntryMerge merge;  // its pointers are into the entries above
};

// Merges the log at theirs into the log at ours from the log at base, under
// the lock of ours' directory. A damaged line in any of the three ends the
// program with 106, a failed read with its runtime error; nothing is written.
void beginLogFileMerge(LogFileMerge& merge, std::string_view ours, std::string_view base,
                       std::string_view theirs);
// Writes the merge over ours, with SORTFILE.DAT beside it as the replacement
// (a failure leaves ours as it was), and lets the lock go.
void finishLogFileMerge(LogFileMerge& merge);

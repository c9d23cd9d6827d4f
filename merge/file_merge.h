#pragma once
// Three copies of a log merged into the first, for a merge driver: merged
// as values by the walk through the three in step as they are read where
// they stand in date order (merge/stream_merge.h), else from compact tables
// of their entries, read over several cores, by the same walk or by counting
// every entry by value (merge/table_merge.h); the result written over the
// first through the safe replacement, the lines kept copied as they stand
// where they are in the writer's form (store/log_pieces.h).

#include <string>
#include <string_view>
#include <vector>

#include "merge/merge_rule.h"
#include "store/file_rewrite.h"
#include "store/log_pieces.h"
#include "store/log_scan.h"
#include "store/text_file.h"

enum class MergeWay { inStretches, fromTables, byValue };

struct LogFileMerge {
    Rewrite rewrite;  // of ours: its lock held from the start to the end
    TextFile oursFile;
    LogView oursView;
    LogView baseView;
    LogView theirsView;
    // The merged log in order, as ours' bytes to copy and lines written anew.
    LogPieces merged;
    std::vector<EntryConflict> conflicts;
    // How: the three stood in date order and were walked in step, in
    // stretches as they were read or (a blank line, a Ctrl-Z) from tables of
    // their entries; otherwise every entry was counted by value.
    MergeWay way = MergeWay::byValue;
};

// What the messages about the lines of the three (a damaged line, a failed
// read) call them: a merge driver's files are temporary ones, whose names
// mean nothing to the user. Empty: the file's name.
struct MergeSideNames {
    std::string ours;
    std::string base;
    std::string theirs;
};

// Merges the log at theirs into the log at ours from the log at base, under
// the lock of ours' directory. A damaged line in any of the three (a date
// that cannot be told too, store/entry_date.h) ends the program with 106, a
// failed read with its runtime error; nothing is written.
void beginLogFileMerge(LogFileMerge& merge, std::string_view ours, std::string_view base,
                       std::string_view theirs, const MergeSideNames& names = {});
// Writes the merge over ours, with SORTFILE.DAT beside it as the replacement
// (a failure leaves ours as it was), and lets the lock go.
void finishLogFileMerge(LogFileMerge& merge);

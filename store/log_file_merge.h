#pragma once
// Three copies of a log merged into the first, for a merge driver: merged
// as values by a walk through the three in step as they are read where they
// stand in date order (store/log_stream_merge.h), else from compact tables
// of their entries, read over several cores, by the same walk or by counting
// every entry by value (store/entry_merge.h); the result written over the
// first through the safe replacement, the lines kept copied as they stand
// where they are in the writer's form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/entry_merge.h"
#include "store/file_rewrite.h"
#include "store/large_table.h"
#include "store/log_entries.h"
#include "store/log_scan.h"
#include "store/log_stream_merge.h"
#include "store/real.h"
#include "store/text_file.h"

// An entry as the merge of files holds it: no strings, 40 bytes.
struct FileEntry {
    std::uint16_t numbers[6];  // hour, minute, day, year, hours on line, minutes on line
    char weekdayName[3];
    char monthName[3];
    std::uint8_t weekdayLength;
    std::uint8_t monthLength;
    Real hourlyRate;
    Real surchargeRate;
};

struct FileLog {
    LargeTable<FileEntry> entries;
    LargeTable<Real> keys;       // each entry's ordering key
    LargeTable<LineSpan> lines;  // where each stands, for ours
    bool dated = true;           // no key below the one before
};

enum class MergeWay { inStretches, fromTables, byValue };

struct LogFileMerge {
    Rewrite rewrite;  // of ours: its lock held from the start to the end
    TextFile oursFile;
    LogView oursView;
    LogView baseView;
    LogView theirsView;
    // The merged log in order, as ours' bytes to copy and lines written anew.
    std::vector<MergedStretch> merged;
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

LogEntry logEntryOf(const FileEntry& entry);

#pragma once
// Three copies of a log merged into the first, for a merge driver: each read
// over several cores into a compact table of its entries, merged as values
// (store/entry_merge.h) by a walk in step where the three stand in date
// order, and the result written over the first through the safe
// replacement, the lines kept copied as they stand where they are in the
// writer's form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/entry_merge.h"
#include "store/file_rewrite.h"
#include "store/large_table.h"
#include "store/log_entries.h"
#include "store/log_scan.h"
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
    LargeTable<Real> keys;        // each entry's ordering key
    LargeTable<EntryLine> lines;  // where each stands, for ours
    bool dated = true;            // every month named, no key below the one before
};

struct LogFileMerge {
    Rewrite rewrite;  // of ours: its lock held from the start to the end
    TextFile oursFile;
    LogView oursView;
    FileLog ours;
    FileLog base;
    FileLog theirs;
    // The merged log: ours' indexes, or theirsPlace (store/entry_walk.h) and
    // theirs' index.
    LargeTable<std::size_t> merged;
    std::vector<EntryConflict> conflicts;
    bool walkedInStep = false;
};

// Merges the log at theirs into the log at ours from the log at base, under
// the lock of ours' directory. A damaged line in any of the three ends the
// program with 106, a failed read with its runtime error; nothing is written.
void beginLogFileMerge(LogFileMerge& merge, std::string_view ours, std::string_view base,
                       std::string_view theirs);
// Writes the merge over ours, with SORTFILE.DAT beside it as the replacement
// (a failure leaves ours as it was), and lets the lock go.
void finishLogFileMerge(LogFileMerge& merge);

LogEntry logEntryOf(const FileEntry& entry);

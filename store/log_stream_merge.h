#pragma once
// The merge of three logs that stand in date order without a table of their
// entries: the keys are cut into stretches at lines of the largest log, each
// stretch found in every log by a binary search over its bytes, and the
// stretches walked in step on several cores as their lines are read. What
// the merge keeps of ours' lines in the writer's form is kept as the byte
// ranges to copy.

#include <cstdint>
#include <string>
#include <vector>

#include "store/entry_count.h"
#include "store/log_scan.h"

// A piece of the merged log: bytes [from, to) of ours, or of text.
struct MergedPiece {
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool fromOurs = false;
};

// A stretch of the merged log, in order.
struct MergedStretch {
    std::vector<MergedPiece> pieces;
    std::string text;  // the lines written anew
};

// Ours' line [start, start + length) kept: joined to the run before it.
void keepOursLine(MergedStretch& stretch, std::int64_t start, std::int64_t length);
// entry written anew, as writeLogLine writes it.
void writeMergedLine(MergedStretch& stretch, const LogEntry& entry);

// Merges the logs open in the three views (whose parts it leaves unread)
// into stretches, and gives the values whose counts changed on a side. False
// when a log is not in date order, holds a damaged line (a date that cannot
// be told too, store/entry_date.h) or a Ctrl-Z, or could not be read: nothing
// decided, for the caller to read the entries whole, which meets the damaged
// line. A failed read of a stretch's lines ends
// the program with its runtime error.
bool mergeInStretches(const LogView& ours, const LogView& base, const LogView& theirs,
                      std::vector<MergedStretch>& merged, std::vector<EntryChange>& changes);

#pragma once
// The rule of the merges: the counting of equal entries (sameEntry,
// store/log_entry.h) in three copies of a log (ours, the base both came
// from, theirs) that decides what a merge keeps, and the conflicts it names.
//
// For an entry held o times in ours, b times in the base and t times in
// theirs, the merge holds it max(o, t) times when neither side has fewer
// than the base (the same entry added on both sides is added once),
// min(o, t) times when neither has more (a delete on either side holds),
// and o + t - b times otherwise: of ours the last ones go, of theirs the
// last ones come.

#include <cstddef>
#include <vector>

#include "store/log_entry.h"

// In a merged order, an entry of theirs (one the merge adds) is its index in
// theirs marked so; the others are indexes in ours.
inline constexpr std::size_t theirsPlace = std::size_t{1} << 63;

// A base entry removed on both sides, where each side put other entries of
// the same stamp in its place (one session corrected two ways). The merge
// keeps both corrections.
struct EntryConflict {
    LogEntry base;
    std::vector<LogEntry> ours;    // what ours added of that stamp and theirs not
    std::vector<LogEntry> theirs;  // what theirs added of that stamp and ours not
};

// A value whose count in the base differs from its count on a side.
struct EntryChange {
    LogEntry entry;
    std::size_t ours = 0;
    std::size_t base = 0;
    std::size_t theirs = 0;
};
// What the counting of the three (whole, or the entries of one key of each)
// decided: removed[i] for each entry of ours that goes, added[k] for each of
// theirs that comes.
struct CountDecision {
    std::vector<char> removed;
    std::vector<char> added;
};
// Counts the entries of the three by value and decides; the values whose
// counts changed on a side go to changes.
void decideByCount(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                   const std::vector<LogEntry>& theirs, CountDecision& decision,
                   std::vector<EntryChange>& changes);
// The conflicts among the changes (which it sorts), in date order.
std::vector<EntryConflict> findConflicts(std::vector<EntryChange>& changes);

#pragma once
// Entries as values: when two entries are the same, and the counting of
// equal entries in three copies of a log (ours, the base both came from,
// theirs) that decides what a merge keeps.
//
// For an entry held o times in ours, b times in the base and t times in
// theirs, the merge holds it max(o, t) times when neither side has fewer
// than the base (the same entry added on both sides is added once),
// min(o, t) times when neither has more (a delete on either side holds),
// and o + t - b times otherwise: of ours the last ones go, of theirs the
// last ones come.

#include <cstddef>
#include <vector>

#include "store/log_file.h"
#include "store/real.h"

// The same stamp (weekday, date and time of day), time on line and rates.
bool sameEntry(const LogEntry& a, const LogEntry& b);
// Rates are the same when they are equal or the writer writes them alike.
bool sameRate(Real a, Real b);
// The same weekday, date and time of day: entries of one run.
bool sameStamp(const LogEntry& a, const LogEntry& b);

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
// What the counting of the three (or of a stretch of one key of each) decided:
// removed[i] for each entry of ours that goes, added[k] for each of theirs
// that comes.
struct StretchDecision {
    std::vector<char> removed;
    std::vector<char> added;
};
// Counts the entries of the three by value and decides; the values whose
// counts changed on a side go to changes.
void decideStretch(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                   const std::vector<LogEntry>& theirs, StretchDecision& decision,
                   std::vector<EntryChange>& changes);
// The conflicts among the changes (which it sorts), in date order.
std::vector<EntryConflict> findConflicts(std::vector<EntryChange>& changes);

// For each of removed, the last entry of entries equal to it that no other
// took before: marked[i] for each entry that goes.
std::vector<char> lastEqualEntries(const std::vector<LogEntry>& entries,
                                   const std::vector<LogEntry>& removed);

#pragma once
// Entries as values: the three-way merge of the entries of two copies of a
// log and of the copy they both came from, counting equal entries, and the
// places recording gives the entries a merge adds.
//
// For an entry held o times in ours, b times in the base and t times in
// theirs, the merge holds it max(o, t) times when neither side has fewer
// than the base (the same entry added on both sides is added once),
// min(o, t) times when neither has more (a delete on either side holds),
// and o + t - b times otherwise. The result is ours with the entries it
// holds too often removed (the last of them) and then those it lacks added
// (the last of theirs, in theirs' order), each where recording it would
// place it.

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

struct EntryMerge {
    // The merged log in order: pointers to the entries of ours and theirs.
    std::vector<const LogEntry*> merged;
    std::vector<const LogEntry*> removed;  // entries of ours that go, in ours' order
    std::vector<const LogEntry*> added;    // entries of theirs that come, in theirs' order
    std::vector<EntryConflict> conflicts;
    // The three stood in date order and the walk through them in step gave
    // the merge (otherwise every entry was counted by value).
    bool walkedInStep = false;
};

// Merges theirs into ours, from base; an empty base adds what ours lacks.
// The pointers are into the three vectors, which must outlive merge.
void mergeEntries(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                  const std::vector<LogEntry>& theirs, EntryMerge& merge);
// The same by counting every entry by value, whatever the order of the three:
// what mergeEntries gives when they stand in date order too.
void mergeEntriesByValue(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                         const std::vector<LogEntry>& theirs, EntryMerge& merge);

// A value whose count in the base differs from its count on a side.
struct EntryChange {
    LogEntry entry;
    std::size_t ours = 0;
    std::size_t base = 0;
    std::size_t theirs = 0;
};
// What the merge of the three (or of a stretch of one key of each) decided:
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

// Recording each of added in turn into log: each goes directly before the
// first entry whose ordering key is greater than its own (a month name none
// of the twelve takes the month of the entry before it), so after every
// entry of an equal key. Gives the entries of both in their new order.
std::vector<const LogEntry*> placeAsRecorded(const std::vector<const LogEntry*>& log,
                                             const std::vector<const LogEntry*>& added);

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

// The same stamp (weekday, date and time of day), time on line and rates;
// rates are the same when they are equal or the writer writes them alike.
bool sameEntry(const LogEntry& a, const LogEntry& b);
// The same weekday, date and time of day: entries of one run.
bool sameStamp(const LogEntry& a, const LogEntry& b);

// A base entry removed on both sides, where each side put other entries of
// the same stamp in its place (one session corrected two ways). The merge
// keeps both corrections.
struct EntryConflict {
    const LogEntry* base = nullptr;
    std::vector<const LogEntry*> ours;    // what ours has of that stamp and theirs not
    std::vector<const LogEntry*> theirs;  // what theirs has of that stamp and ours not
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

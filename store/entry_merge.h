#pragma once
// Entries as values: the three-way merge of the entries of two copies of a
// log and of the copy they both came from, counting equal entries, and the
// places recording gives the entries a merge adds.
//
// The rule that counts equal entries is store/entry_count.h's. The result is
// ours with the entries it holds too often removed and then those it lacks
// added, in theirs' order, each where recording it would place it.

#include <cstddef>
#include <vector>

#include "store/entry_count.h"
#include "store/log_file.h"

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

// Recording each of added in turn into log: each goes directly before the
// first entry whose ordering key is greater than its own (a month name none
// of the twelve takes the month of the entry before it), so after every
// entry of an equal key. Gives the entries of both in their new order.
std::vector<const LogEntry*> placeAsRecorded(const std::vector<const LogEntry*>& log,
                                             const std::vector<const LogEntry*>& added);

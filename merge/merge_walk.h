#pragma once
// The one walk of the three-way merge: through ours, the base and theirs in
// step, one key at a time, smallest first. Where the entries of a key are the
// same in the three they stay as they are; elsewhere they are counted by the
// merge rule (decideByCount), those of ours that stay keep their places and
// the added ones follow them, which is where recording puts them. The walk
// serves the logs read as they stand (merge/stream_merge.h) and the tables
// of whole logs (merge/table_merge.h) alike, as one merging iterator serves
// a store's reads and its compactions.
//
// A side is any type with these functions beside it, the entries of each
// side in date order (no key smaller than the one before):
//   bool hasNext(const Side&);            // an entry is left
//   Real nextKey(const Side&);            // the key of the next one
//   bool takeKey(Side&, Real key);        // the next entries of key become
//                                         // the side's group; false: the side
//                                         // cannot go on, the walk ends
//   std::size_t groupSize(const Side&);
//   bool sameInGroups(const Side& a, std::size_t i, const Side& b, std::size_t j);
//                                         // sameEntry, on the side's own form
//   const std::vector<LogEntry>& groupEntries(const Side&, std::vector<LogEntry>& room);
//                                         // the group as values, in room if need be
// and what it decides goes to an Out with these:
//   void keepOurs(Out&, const Side& ours, std::size_t i);      // of ours' group
//   void dropOurs(Out&, const Side& ours, std::size_t i);
//   void addTheirs(Out&, const Side& theirs, std::size_t i);   // of theirs' group

#include <cstddef>
#include <vector>

#include "merge/merge_rule.h"
#include "store/log_entry.h"
#include "store/real.h"

template <typename Side>
bool sameGroups(const Side& a, const Side& b) {
    const std::size_t size = groupSize(a);
    if (size != groupSize(b)) return false;
    for (std::size_t i = 0; i < size; ++i)
        if (!sameInGroups(a, i, b, i)) return false;
    return true;
}

// Walks the three to their ends into out, the values whose counts changed on
// a side into changes; false when a side could not go on.
template <typename Side, typename Out>
bool walkInStep(Side& ours, Side& base, Side& theirs, Out& out, std::vector<EntryChange>& changes) {
    std::vector<LogEntry> o;
    std::vector<LogEntry> b;
    std::vector<LogEntry> t;
    CountDecision decision;
    for (;;) {
        // The smallest key of the three next entries.
        Side* const sides[3] = {&ours, &base, &theirs};
        Real key = 0;
        bool any = false;
        for (Side* side : sides) {
            if (!hasNext(*side)) continue;
            const Real next = nextKey(*side);
            if (!any || next < key) key = next;
            any = true;
        }
        if (!any) return true;
        // In this order: the base and theirs may take ours' lines read ahead.
        if (!takeKey(ours, key) || !takeKey(base, key) || !takeKey(theirs, key)) return false;
        const std::size_t oursSize = groupSize(ours);
        if (sameGroups(ours, base) && sameGroups(theirs, base)) {
            for (std::size_t i = 0; i < oursSize; ++i) keepOurs(out, ours, i);
            continue;
        }
        decideByCount(groupEntries(ours, o), groupEntries(base, b), groupEntries(theirs, t),
                      decision, changes);
        for (std::size_t i = 0; i < oursSize; ++i) {
            if (decision.removed[i])
                dropOurs(out, ours, i);
            else
                keepOurs(out, ours, i);
        }
        const std::size_t theirsSize = groupSize(theirs);
        for (std::size_t i = 0; i < theirsSize; ++i)
            if (decision.added[i]) addTheirs(out, theirs, i);
    }
}

#pragma once
// The merge of three logs in date order by a walk through them in step, one
// key at a time, without a table of every entry: where the entries of a key
// are the same in the three they stay as they are; elsewhere they are
// counted (decideStretch), those of ours that stay keep their places and
// the added ones follow them, which is where recording puts them.
//
// A log is any type with these functions beside it:
//   std::size_t entryCount(const Log&);
//   Real keyAt(const Log&, std::size_t i);  // not smaller than the one before
//   bool sameEntryAt(const Log& a, std::size_t i, const Log& b, std::size_t j);
//   const LogEntry& entryAt(const Log&, std::size_t i);  // or a LogEntry made there

#include <cstddef>
#include <vector>

#include "store/entry_count.h"
#include "store/large_table.h"
#include "store/log_file.h"
#include "store/real.h"

// In WalkedMerge::merged, an entry of theirs; the others are of ours.
inline constexpr std::size_t theirsPlace = std::size_t{1} << 63;

struct WalkedMerge {
    LargeTable<std::size_t> merged;    // ours' index, or theirsPlace | theirs' index
    std::vector<std::size_t> removed;  // ours' indexes, in order
    std::vector<std::size_t> added;    // theirs' indexes, in order
    std::vector<EntryChange> changes;
};

// Where the entries of key end, from `from` on.
template <typename Log>
std::size_t keyEnd(const Log& log, std::size_t from, Real key) {
    const std::size_t count = entryCount(log);
    while (from < count && keyAt(log, from) == key) ++from;
    return from;
}

template <typename Log>
bool sameRun(const Log& a, std::size_t aFrom, std::size_t aTo, const Log& b, std::size_t bFrom,
             std::size_t bTo) {
    if (aTo - aFrom != bTo - bFrom) return false;
    for (std::size_t i = 0; i < aTo - aFrom; ++i)
        if (!sameEntryAt(a, aFrom + i, b, bFrom + i)) return false;
    return true;
}

template <typename Log>
void entriesOfRun(const Log& log, std::size_t from, std::size_t to,
                  std::vector<LogEntry>& entries) {
    entries.clear();
    for (std::size_t i = from; i < to; ++i) entries.push_back(entryAt(log, i));
}

template <typename Log>
void walkInStep(const Log& ours, const Log& base, const Log& theirs, WalkedMerge& walk) {
    const std::size_t oursCount = entryCount(ours);
    const std::size_t baseCount = entryCount(base);
    const std::size_t theirsCount = entryCount(theirs);
    walk.merged.reserve(oursCount + theirsCount / 64);
    std::vector<LogEntry> o;
    std::vector<LogEntry> b;
    std::vector<LogEntry> t;
    StretchDecision decision;
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t k = 0;
    while (i < oursCount || j < baseCount || k < theirsCount) {
        // The smallest key of the three next entries.
        Real key = i < oursCount   ? keyAt(ours, i)
                   : j < baseCount ? keyAt(base, j)
                                   : keyAt(theirs, k);
        if (j < baseCount && keyAt(base, j) < key) key = keyAt(base, j);
        if (k < theirsCount && keyAt(theirs, k) < key) key = keyAt(theirs, k);
        const std::size_t oursEnd = keyEnd(ours, i, key);
        const std::size_t baseEnd = keyEnd(base, j, key);
        const std::size_t theirsEnd = keyEnd(theirs, k, key);
        if (sameRun(ours, i, oursEnd, base, j, baseEnd) &&
            sameRun(theirs, k, theirsEnd, base, j, baseEnd)) {
            for (std::size_t x = i; x < oursEnd; ++x) walk.merged.push_back(x);
        } else {
            entriesOfRun(ours, i, oursEnd, o);
            entriesOfRun(base, j, baseEnd, b);
            entriesOfRun(theirs, k, theirsEnd, t);
            decideStretch(o, b, t, decision, walk.changes);
            for (std::size_t x = i; x < oursEnd; ++x) {
                if (decision.removed[x - i])
                    walk.removed.push_back(x);
                else
                    walk.merged.push_back(x);
            }
            for (std::size_t x = k; x < theirsEnd; ++x) {
                if (!decision.added[x - k]) continue;
                walk.added.push_back(x);
                walk.merged.push_back(theirsPlace | x);
            }
        }
        i = oursEnd;
        j = baseEnd;
        k = theirsEnd;
    }
}

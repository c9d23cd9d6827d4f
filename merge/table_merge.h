#pragma once
// The merge of logs held whole in tables: the table side of the walk in step
// (merge/merge_walk.h) where the three stand in date order, and the count of
// every entry by value otherwise; both give the merged order by place. The
// subcommand merge takes the vectors of entries it read; merge-file its
// tables of compact entries.

#include <cstddef>
#include <vector>

#include "merge/merge_rule.h"
#include "merge/merge_walk.h"
#include "store/compact_entry.h"
#include "store/large_table.h"
#include "store/log_entry.h"
#include "store/real.h"

// A table of a whole log as the walk takes it: its entries (LogEntry or
// CompactEntry) and the ordering key of each, in date order.
template <typename Entry>
struct TableSide {
    const Entry* entries = nullptr;
    const Real* keys = nullptr;
    std::size_t count = 0;
    std::size_t from = 0;  // the group: entries [from, next)
    std::size_t next = 0;
};

template <typename Entry>
bool hasNext(const TableSide<Entry>& side) {
    return side.next < side.count;
}
template <typename Entry>
Real nextKey(const TableSide<Entry>& side) {
    return side.keys[side.next];
}
template <typename Entry>
bool takeKey(TableSide<Entry>& side, Real key) {
    side.from = side.next;
    while (side.next < side.count && side.keys[side.next] == key) ++side.next;
    return true;
}
template <typename Entry>
std::size_t groupSize(const TableSide<Entry>& side) {
    return side.next - side.from;
}
template <typename Entry>
bool sameInGroups(const TableSide<Entry>& a, std::size_t i, const TableSide<Entry>& b,
                  std::size_t j) {
    return sameEntry(a.entries[a.from + i], b.entries[b.from + j]);
}

inline const LogEntry& valueOf(const LogEntry& entry) { return entry; }
inline LogEntry valueOf(const CompactEntry& entry) { return entryFromCompact(entry); }

template <typename Entry>
const std::vector<LogEntry>& groupEntries(const TableSide<Entry>& side,
                                          std::vector<LogEntry>& room) {
    room.clear();
    for (std::size_t i = side.from; i < side.next; ++i) room.push_back(valueOf(side.entries[i]));
    return room;
}

// What a merge of tables decided, by place.
struct TableMerge {
    LargeTable<std::size_t> merged;    // ours' index, or theirsPlace | theirs' index
    std::vector<std::size_t> removed;  // ours' indexes, in order
    std::vector<std::size_t> added;    // theirs' indexes, in order
    std::vector<EntryChange> changes;
};

template <typename Entry>
void keepOurs(TableMerge& merge, const TableSide<Entry>& ours, std::size_t i) {
    merge.merged.push_back(ours.from + i);
}
template <typename Entry>
void dropOurs(TableMerge& merge, const TableSide<Entry>& ours, std::size_t i) {
    merge.removed.push_back(ours.from + i);
}
template <typename Entry>
void addTheirs(TableMerge& merge, const TableSide<Entry>& theirs, std::size_t i) {
    merge.added.push_back(theirs.from + i);
    merge.merged.push_back(theirsPlace | (theirs.from + i));
}

template <typename Entry>
TableSide<Entry> tableSide(const Entry* entries, const Real* keys, std::size_t count) {
    TableSide<Entry> side;
    side.entries = entries;
    side.keys = keys;
    side.count = count;
    return side;
}

// The three tables, each in date order with its keys, walked in step.
template <typename Entry>
void walkTables(TableSide<Entry> ours, TableSide<Entry> base, TableSide<Entry> theirs,
                TableMerge& merge) {
    merge = TableMerge{};
    merge.merged.reserve(ours.count + theirs.count / 64);
    walkInStep(ours, base, theirs, merge, merge.changes);
}

// The same by counting every entry by value, whatever the order of the
// three: what the walk gives when they stand in date order too, each added
// entry where recording would put it (store/log_update.h).
void countByValue(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                  const std::vector<LogEntry>& theirs, TableMerge& merge);

// The merge of the entries of two copies of a log and of the copy they both
// came from, as the subcommand merge takes it: ours with the entries it holds
// too often removed and those it lacks added, in theirs' order, each where
// recording it would place it.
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
// The same always by counting every entry by value (countByValue).
void mergeEntriesByValue(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                         const std::vector<LogEntry>& theirs, EntryMerge& merge);

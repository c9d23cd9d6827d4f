/*
 * Decides a merge by place, as indexes into ours and theirs, and turns the places into pointers
 * only at the end. mergeEntries first works out the ordering keys of the three logs: when all
 * three stand in date order it walks them in step, otherwise it hands them to mergeEntriesByValue,
 * which counts the entries. Both ways fill a TableMerge, from which pointTo and findConflicts make
 * the EntryMerge the caller gets.
 */
#include "merge/table_merge.h"

#include "store/calendar.h"
#include "store/log_update.h"

namespace {

// The entries' keys, when every month name is one of the twelve and no key
// is smaller than the one before: the order recording keeps.
bool inDateOrder(const std::vector<LogEntry>& entries, std::vector<Real>& keys) {
    keys.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int month = monthNumber(entries[i].monthName);
        // On a false return keys is filled only part way, so the caller must not use it.
        if (month == 0) return false;
        keys[i] = entryChronoKey(entries[i], month);
        // Equal keys pass: 5, 5, 7 is in order, while 5, 7, 6 fails at the third entry. An empty
        // log is in order.
        if (i > 0 && keys[i] < keys[i - 1]) return false;
    }
    return true;
}

TableSide<LogEntry> sideOf(const std::vector<LogEntry>& entries, const std::vector<Real>& keys) {
    return tableSide(entries.data(), keys.data(), entries.size());
}

// The merge by place as pointers into the three.
void pointTo(const TableMerge& decided, const std::vector<LogEntry>& ours,
             const std::vector<LogEntry>& theirs, EntryMerge& merge) {
    merge.merged.reserve(decided.merged.size());
    // The theirsPlace bit tells which log a place belongs to and is masked off to get the index.
    // removed and added need no such bit, since each refers to one log alone.
    for (std::size_t place : decided.merged)
        merge.merged.push_back(place & theirsPlace ? &theirs[place & ~theirsPlace] : &ours[place]);
    for (std::size_t i : decided.removed) merge.removed.push_back(&ours[i]);
    for (std::size_t i : decided.added) merge.added.push_back(&theirs[i]);
}

}  // namespace

void countByValue(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                  const std::vector<LogEntry>& theirs, TableMerge& merge) {
    merge = TableMerge{};
    CountDecision decision;
    decideByCount(ours, base, theirs, decision, merge.changes);
    // kept and keptEntries grow together, so a position in one is the same position in the other.
    // With three entries in ours and index 1 removed, kept is {0, 2}, and place 1 among the kept
    // entries leads back to ours' index 2.
    std::vector<std::size_t> kept;  // ours' indexes
    std::vector<const LogEntry*> keptEntries;
    kept.reserve(ours.size());
    keptEntries.reserve(ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (decision.removed[i]) {
            merge.removed.push_back(i);
        } else {
            kept.push_back(i);
            keptEntries.push_back(&ours[i]);
        }
    }
    std::vector<const LogEntry*> addedEntries;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        if (!decision.added[i]) continue;
        merge.added.push_back(i);
        addedEntries.push_back(&theirs[i]);
    }
    // The places given here count within keptEntries and addedEntries, not within the logs, so the
    // loop below translates them. If the first added entry is theirs' index 4, addedPlace | 0
    // becomes theirsPlace | 4.
    const std::vector<std::size_t> placed = placeAsRecorded(keptEntries, addedEntries);
    merge.merged.reserve(placed.size());
    for (std::size_t place : placed)
        merge.merged.push_back(place & addedPlace ? theirsPlace | merge.added[place & ~addedPlace]
                                                  : kept[place]);
}

void mergeEntries(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                  const std::vector<LogEntry>& theirs, EntryMerge& merge) {
    std::vector<Real> oursKeys;
    std::vector<Real> baseKeys;
    std::vector<Real> theirsKeys;
    // The first log out of order ends the test, leaving the keys of the later ones empty; the
    // count by value needs none of them.
    if (!inDateOrder(ours, oursKeys) || !inDateOrder(base, baseKeys) ||
        !inDateOrder(theirs, theirsKeys)) {
        mergeEntriesByValue(ours, base, theirs, merge);
        return;
    }
    TableMerge decided;
    // The sides hold bare pointers into the entries and keys, so the key vectors must live until
    // the walk is done.
    walkTables(sideOf(ours, oursKeys), sideOf(base, baseKeys), sideOf(theirs, theirsKeys), decided);
    merge = EntryMerge{};
    merge.walkedInStep = true;
    pointTo(decided, ours, theirs, merge);
    merge.conflicts = findConflicts(decided.changes);
}

void mergeEntriesByValue(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                         const std::vector<LogEntry>& theirs, EntryMerge& merge) {
    TableMerge decided;
    countByValue(ours, base, theirs, decided);
    // A fresh result also leaves walkedInStep false, and pointTo only appends, so entries of an
    // earlier merge would otherwise stay.
    merge = EntryMerge{};
    pointTo(decided, ours, theirs, merge);
    merge.conflicts = findConflicts(decided.changes);
}

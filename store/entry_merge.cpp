#include "store/entry_merge.h"

#include <algorithm>

#include "store/calendar.h"
#include "store/entry_walk.h"
#include "store/run_sort.h"

namespace {

// A log of entries as the walk in step takes it, with the key of each.
struct DatedEntries {
    const std::vector<LogEntry>* entries = nullptr;
    std::vector<Real> keys;
};

std::size_t entryCount(const DatedEntries& log) { return log.entries->size(); }
Real keyAt(const DatedEntries& log, std::size_t i) { return log.keys[i]; }
bool sameEntryAt(const DatedEntries& a, std::size_t i, const DatedEntries& b, std::size_t j) {
    return sameEntry((*a.entries)[i], (*b.entries)[j]);
}
const LogEntry& entryAt(const DatedEntries& log, std::size_t i) { return (*log.entries)[i]; }

// The entries' keys, when every month name is one of the twelve and no key
// is smaller than the one before: the order recording keeps.
bool inDateOrder(const std::vector<LogEntry>& entries, DatedEntries& log) {
    log.entries = &entries;
    log.keys.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int month = monthNumber(entries[i].monthName);
        if (month == 0) return false;
        log.keys[i] = entryChronoKey(entries[i], month);
        if (i > 0 && log.keys[i] < log.keys[i - 1]) return false;
    }
    return true;
}

}  // namespace
void mergeEntries(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                  const std::vector<LogEntry>& theirs, EntryMerge& merge) {
    DatedEntries oursLog;
    DatedEntries baseLog;
    DatedEntries theirsLog;
    if (!inDateOrder(ours, oursLog) || !inDateOrder(base, baseLog) ||
        !inDateOrder(theirs, theirsLog)) {
        mergeEntriesByValue(ours, base, theirs, merge);
        return;
    }
    WalkedMerge walk;
    walkInStep(oursLog, baseLog, theirsLog, walk);
    merge = EntryMerge{};
    merge.walkedInStep = true;
    merge.merged.reserve(walk.merged.size());
    for (std::size_t place : walk.merged)
        merge.merged.push_back(place & theirsPlace ? &theirs[place & ~theirsPlace] : &ours[place]);
    for (std::size_t i : walk.removed) merge.removed.push_back(&ours[i]);
    for (std::size_t i : walk.added) merge.added.push_back(&theirs[i]);
    merge.conflicts = findConflicts(walk.changes);
}

void mergeEntriesByValue(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                         const std::vector<LogEntry>& theirs, EntryMerge& merge) {
    merge = EntryMerge{};
    std::vector<EntryChange> changes;
    StretchDecision decision;
    decideStretch(ours, base, theirs, decision, changes);
    std::vector<const LogEntry*> kept;
    kept.reserve(ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (decision.removed[i])
            merge.removed.push_back(&ours[i]);
        else
            kept.push_back(&ours[i]);
    }
    for (std::size_t i = 0; i < theirs.size(); ++i)
        if (decision.added[i]) merge.added.push_back(&theirs[i]);
    merge.merged = placeAsRecorded(kept, merge.added);
    merge.conflicts = findConflicts(changes);
}

namespace {

// A line of no known month is dated by the one before it, which may be an
// added one: each entry is placed in turn, the whole log read.
std::vector<const LogEntry*> placeInTurn(const std::vector<const LogEntry*>& log,
                                         const std::vector<const LogEntry*>& added) {
    std::vector<const LogEntry*> placed = log;
    for (const LogEntry* entry : added) {
        int month = monthNumber(entry->monthName);
        const Real newKey = entryChronoKey(*entry, month);
        std::size_t at = 0;
        for (; at < placed.size(); ++at) {
            if (int lineMonth = monthNumber(placed[at]->monthName); lineMonth != 0)
                month = lineMonth;
            if (entryChronoKey(*placed[at], month) > newKey) break;
        }
        placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
    return placed;
}

}  // namespace

std::vector<const LogEntry*> placeAsRecorded(const std::vector<const LogEntry*>& log,
                                             const std::vector<const LogEntry*>& added) {
    if (added.empty()) return log;
    // Every key is the entry's own, while every month is known. An added
    // entry goes before the first entry of the log whose key is greater,
    // which is where the greatest key so far first passes its own; entries
    // added before the same entry stand in the order of their keys, equal
    // keys in the order they came. One pass over each, as a long log or
    // import is read from memory, not from the cache.
    std::vector<Real> highest(log.size());
    Real most = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const int month = monthNumber(log[i]->monthName);
        if (month == 0) return placeInTurn(log, added);
        const Real key = entryChronoKey(*log[i], month);
        most = i == 0 || key > most ? key : most;
        highest[i] = most;
    }
    struct Insertion {
        std::size_t before = 0;
        Real key = 0;
        const LogEntry* entry = nullptr;
    };
    std::vector<Insertion> insertions;
    insertions.reserve(added.size());
    for (const LogEntry* entry : added) {
        const int month = monthNumber(entry->monthName);
        if (month == 0) return placeInTurn(log, added);
        const Real key = entryChronoKey(*entry, month);
        const auto before = static_cast<std::size_t>(
            std::upper_bound(highest.begin(), highest.end(), key) - highest.begin());
        insertions.push_back({before, key, entry});
    }
    const auto earlier = [](const Insertion& a, const Insertion& b) {
        return a.before != b.before ? a.before < b.before : a.key < b.key;
    };
    // Entries added in date order, as an import gives them, are nearly in
    // their order already.
    sortRuns(insertions.begin(), insertions.end(), earlier);
    std::vector<const LogEntry*> placed;
    placed.reserve(log.size() + added.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i <= log.size(); ++i) {
        while (next < insertions.size() && insertions[next].before == i)
            placed.push_back(insertions[next++].entry);
        if (i < log.size()) placed.push_back(log[i]);
    }
    return placed;
}

#include "store/entry_merge.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "store/charges.h"
#include "store/entry_walk.h"
#include "store/number_forms.h"

namespace {

// The rate as the writer writes it; a zero of either sign is written alike.
std::string_view rateForm(Real rate, char (&room)[24]) {
    if (rate == 0) rate = 0;
    return std::string_view(room, putExponentForm(room, rate));
}

// Consistent with sameEntry, which a hash of the rates' text would be too,
// at the cost of writing them: entries that differ in their rates alone are
// few.
struct EntryHash {
    std::size_t operator()(const LogEntry* entry) const {
        std::size_t hash = std::hash<std::string_view>{}(entry->weekdayName);
        auto mix = [&hash](std::size_t value) {
            hash ^= value + 0x9E3779B97F4A7C15u + (hash << 6) + (hash >> 2);
        };
        mix(std::hash<std::string_view>{}(entry->monthName));
        mix(entry->hour | std::size_t{entry->minute} << 16 | std::size_t{entry->day} << 32 |
            std::size_t{entry->year} << 48);
        mix(entry->hoursOnLine | std::size_t{entry->minutesOnLine} << 16);
        return hash;
    }
};

struct EntryEqual {
    bool operator()(const LogEntry* a, const LogEntry* b) const { return sameEntry(*a, *b); }
};

// One value met in the three, with its counts.
struct Tally {
    const LogEntry* entry = nullptr;
    std::size_t ours = 0;
    std::size_t base = 0;
    std::size_t theirs = 0;
    std::size_t toRemove = 0;  // of ours, the last ones
    std::size_t toAdd = 0;     // of theirs, the last ones
};

// The count the merge keeps of a value held o, b and t times.
std::size_t mergedCount(std::size_t o, std::size_t b, std::size_t t) {
    if (o >= b && t >= b) return o > t ? o : t;
    if (o <= b && t <= b) return o < t ? o : t;
    return o + t - b;
}

// The values of a stretch of the three, found by value: a short list is
// searched, a long one hashed.
struct TallyTable {
    std::vector<Tally> tallies;
    std::unordered_map<const LogEntry*, std::size_t, EntryHash, EntryEqual> index;

    std::size_t find(const LogEntry* entry) {
        constexpr std::size_t searched = 16;
        if (tallies.size() < searched) {
            for (std::size_t i = 0; i < tallies.size(); ++i)
                if (sameEntry(*tallies[i].entry, *entry)) return i;
        } else {
            if (index.empty())
                for (std::size_t i = 0; i < tallies.size(); ++i) index.emplace(tallies[i].entry, i);
            if (auto found = index.find(entry); found != index.end()) return found->second;
            index.emplace(entry, tallies.size());
        }
        tallies.push_back({entry});
        return tallies.size() - 1;
    }
};

// Entries in a fixed order, for conflicts named the same whichever way the
// merge went: by date and time, then by the rest.
auto entryOrder(const LogEntry& e) {
    return std::make_tuple(e.year, std::string_view(e.monthName), e.day, e.hour, e.minute,
                           std::string_view(e.weekdayName), e.hoursOnLine, e.minutesOnLine,
                           e.hourlyRate, e.surchargeRate);
}

Real keyOf(const LogEntry& entry, int month) {
    return computeChronoKey(entry.year, month, entry.day, entry.hour, entry.minute);
}

// A log of entries as the walk in step takes it, with the key of each.
struct DatedEntries {
    const std::vector<LogEntry>* entries = nullptr;
    std::vector<Real> keys;
};

std::size_t entryCount(const DatedEntries& log) { return log.entries->size(); }
Real entryKey(const DatedEntries& log, std::size_t i) { return log.keys[i]; }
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
        log.keys[i] = keyOf(entries[i], month);
        if (i > 0 && log.keys[i] < log.keys[i - 1]) return false;
    }
    return true;
}

}  // namespace

bool sameRate(Real a, Real b) {
    if (a == b) return true;
    char roomA[24];
    char roomB[24];
    return rateForm(a, roomA) == rateForm(b, roomB);
}

bool sameStamp(const LogEntry& a, const LogEntry& b) {
    return a.hour == b.hour && a.minute == b.minute && a.day == b.day && a.year == b.year &&
           a.weekdayName == b.weekdayName && a.monthName == b.monthName;
}

bool sameEntry(const LogEntry& a, const LogEntry& b) {
    return sameStamp(a, b) && a.hoursOnLine == b.hoursOnLine &&
           a.minutesOnLine == b.minutesOnLine && sameRate(a.hourlyRate, b.hourlyRate) &&
           sameRate(a.surchargeRate, b.surchargeRate);
}

void decideStretch(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                   const std::vector<LogEntry>& theirs, StretchDecision& decision,
                   std::vector<EntryChange>& changes) {
    TallyTable table;
    std::vector<std::size_t> oursTally(ours.size());
    std::vector<std::size_t> theirsTally(theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        oursTally[i] = table.find(&ours[i]);
        ++table.tallies[oursTally[i]].ours;
    }
    for (const LogEntry& entry : base) ++table.tallies[table.find(&entry)].base;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        theirsTally[i] = table.find(&theirs[i]);
        ++table.tallies[theirsTally[i]].theirs;
    }
    for (Tally& tally : table.tallies) {
        const std::size_t count = mergedCount(tally.ours, tally.base, tally.theirs);
        if (count < tally.ours) tally.toRemove = tally.ours - count;
        if (count > tally.ours) tally.toAdd = count - tally.ours;
        if (tally.ours != tally.base || tally.theirs != tally.base)
            changes.push_back({*tally.entry, tally.ours, tally.base, tally.theirs});
    }
    decision.removed.assign(ours.size(), 0);
    decision.added.assign(theirs.size(), 0);
    for (std::size_t i = ours.size(); i-- > 0;) {
        Tally& tally = table.tallies[oursTally[i]];
        if (tally.toRemove > 0) {
            --tally.toRemove;
            decision.removed[i] = 1;
        }
    }
    for (std::size_t i = theirs.size(); i-- > 0;) {
        Tally& tally = table.tallies[theirsTally[i]];
        if (tally.toAdd > 0) {
            --tally.toAdd;
            decision.added[i] = 1;
        }
    }
}

std::vector<EntryConflict> findConflicts(std::vector<EntryChange>& changes) {
    std::sort(changes.begin(), changes.end(), [](const EntryChange& a, const EntryChange& b) {
        return entryOrder(a.entry) < entryOrder(b.entry);
    });
    std::vector<EntryConflict> conflicts;
    for (std::size_t from = 0; from < changes.size();) {
        std::size_t to = from + 1;
        while (to < changes.size() && sameStamp(changes[to].entry, changes[from].entry)) ++to;
        EntryConflict conflict;
        bool removedOnBothSides = false;
        for (std::size_t i = from; i < to; ++i) {
            const EntryChange& change = changes[i];
            if (change.ours < change.base && change.theirs < change.base) {
                if (!removedOnBothSides) conflict.base = change.entry;
                removedOnBothSides = true;
            } else if (change.ours > change.base && change.theirs <= change.base) {
                conflict.ours.push_back(change.entry);
            } else if (change.theirs > change.base && change.ours <= change.base) {
                conflict.theirs.push_back(change.entry);
            }
        }
        if (removedOnBothSides && !conflict.ours.empty() && !conflict.theirs.empty())
            conflicts.push_back(std::move(conflict));
        from = to;
    }
    return conflicts;
}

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

std::vector<char> lastEqualEntries(const std::vector<LogEntry>& entries,
                                   const std::vector<LogEntry>& removed) {
    std::vector<char> marked(entries.size(), 0);
    if (removed.empty()) return marked;
    std::unordered_map<const LogEntry*, std::size_t, EntryHash, EntryEqual> left;
    for (const LogEntry& entry : removed) ++left[&entry];
    for (std::size_t i = entries.size(); i-- > 0;) {
        auto found = left.find(&entries[i]);
        if (found == left.end() || found->second == 0) continue;
        --found->second;
        marked[i] = 1;
    }
    return marked;
}
std::vector<const LogEntry*> placeAsRecorded(const std::vector<const LogEntry*>& log,
                                             const std::vector<const LogEntry*>& added) {
    if (added.empty()) return log;
    bool monthsKnown = true;
    for (const std::vector<const LogEntry*>* entries : {&log, &added})
        for (const LogEntry* entry : *entries)
            if (monthNumber(entry->monthName) == 0) monthsKnown = false;
    if (!monthsKnown) {
        // A line of no known month is dated by the one before it, which may
        // be an added one: each entry is placed in turn, the whole log read.
        std::vector<const LogEntry*> placed = log;
        for (const LogEntry* entry : added) {
            int month = monthNumber(entry->monthName);
            const Real newKey = keyOf(*entry, month);
            std::size_t at = 0;
            for (; at < placed.size(); ++at) {
                if (int lineMonth = monthNumber(placed[at]->monthName); lineMonth != 0)
                    month = lineMonth;
                if (keyOf(*placed[at], month) > newKey) break;
            }
            placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
        return placed;
    }
    // Every key is the entry's own. An added entry goes before the first
    // entry of the log whose key is greater, which is where the greatest key
    // so far first passes its own; entries added before the same entry stand
    // in the order of their keys, equal keys in the order they came.
    std::vector<Real> highest(log.size());
    Real most = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const Real key = keyOf(*log[i], monthNumber(log[i]->monthName));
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
        const Real key = keyOf(*entry, monthNumber(entry->monthName));
        const auto before = static_cast<std::size_t>(
            std::upper_bound(highest.begin(), highest.end(), key) - highest.begin());
        insertions.push_back({before, key, entry});
    }
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion& a, const Insertion& b) {
                         return a.before != b.before ? a.before < b.before : a.key < b.key;
                     });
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

/*
 * Counts how often each value occurs in ours, the base and theirs, and turns the counts into marks
 * on single entries. decideByCount tallies the three lists in one TallyTable, gets each value's
 * merged count from mergedCount, then spends the difference from the end of ours or of theirs.
 * Values whose count changed on a side are appended to changes, which findConflicts sorts and
 * groups by stamp. The tallies hold pointers into the caller's lists, so those lists must stay in
 * place while the counting runs.
 */
#include "merge/merge_rule.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace {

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
    // The last case has one side above the base and the other below it, so o + t is more than b
    // and the unsigned subtraction cannot wrap. Counts of 3, 2, 1 (ours, base, theirs) give 2; 3,
    // 1, 2 give 3; 1, 2, 0 give 0.
    if (o >= b && t >= b) return o > t ? o : t;
    if (o <= b && t <= b) return o < t ? o : t;
    return o + t - b;
}

// The values met in the three, found by value: a short list is
// searched, a long one hashed.
struct TallyTable {
    std::vector<Tally> tallies;
    std::unordered_map<const LogEntry*, std::size_t, EntryHash, SameEntry> index;

    std::size_t find(const LogEntry* entry) {
        constexpr std::size_t searched = 16;
        if (tallies.size() < searched) {
            for (std::size_t i = 0; i < tallies.size(); ++i)
                if (sameEntry(*tallies[i].entry, *entry)) return i;
        } else {
            // Filled only once 16 values are tallied; from then on each new value is indexed just
            // before it is pushed, so index and tallies stay in step.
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

}  // namespace

void decideByCount(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                   const std::vector<LogEntry>& theirs, CountDecision& decision,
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
        // Also noted when both sides changed alike, since findConflicts looks for values removed
        // on both.
        if (tally.ours != tally.base || tally.theirs != tally.base)
            changes.push_back({*tally.entry, tally.ours, tally.base, tally.theirs});
    }
    // The marks start afresh on each call, while changes keeps what earlier calls appended.
    decision.removed.assign(ours.size(), 0);
    decision.added.assign(theirs.size(), 0);
    // From the end, so that the last equal entries go: with two to remove of copies at 0, 3 and 5,
    // those at 5 and 3 are marked and 0 stays.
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
            // A value with fewer copies on both sides marks the group, the first in order standing
            // as the conflict's base; one added on both sides fits no branch and joins neither
            // list.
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

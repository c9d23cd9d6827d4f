#include "merge/placement.h"

#include <algorithm>

#include "store/calendar.h"

namespace {

// An entry's key, its month known or else taken from the entry before.
Real keyIn(const LogEntry& entry, int& month) {
    if (const int own = monthNumber(entry.monthName); own != 0) month = own;
    return entryChronoKey(entry, month);
}

bool monthsKnown(const std::vector<const LogEntry*>& entries) {
    for (const LogEntry* entry : entries)
        if (monthNumber(entry->monthName) == 0) return false;
    return true;
}

// Each added entry in turn, the whole log read for its place: an added one
// may date the lines of no month after it.
std::vector<std::size_t> placeInTurn(const std::vector<const LogEntry*>& log,
                                     const std::vector<const LogEntry*>& added) {
    std::vector<std::size_t> placed(log.size());
    for (std::size_t i = 0; i < log.size(); ++i) placed[i] = i;
    auto entryAt = [&](std::size_t place) {
        return place & theirsPlace ? added[place & ~theirsPlace] : log[place];
    };
    for (std::size_t k = 0; k < added.size(); ++k) {
        int month = monthNumber(added[k]->monthName);
        const Real key = entryChronoKey(*added[k], month);
        std::size_t at = 0;
        while (at < placed.size() && keyIn(*entryAt(placed[at]), month) <= key) ++at;
        placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), theirsPlace | k);
    }
    return placed;
}

}  // namespace

std::vector<std::size_t> placeAsRecorded(const std::vector<const LogEntry*>& log,
                                         const std::vector<const LogEntry*>& added) {
    if (!monthsKnown(log) || !monthsKnown(added)) return placeInTurn(log, added);
    // Every key is the entry's own. An added entry goes before the first
    // entry of the log whose key is greater, which is where the greatest key
    // so far first passes its own; entries added before the same entry stand
    // in the order of their keys, equal keys in the order they came.
    std::vector<Real> highest(log.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        int month = 0;
        const Real key = keyIn(*log[i], month);
        highest[i] = i == 0 || key > highest[i - 1] ? key : highest[i - 1];
    }
    struct Insertion {
        std::size_t before = 0;
        Real key = 0;
        std::size_t index = 0;
    };
    std::vector<Insertion> insertions(added.size());
    for (std::size_t k = 0; k < added.size(); ++k) {
        int month = 0;
        const Real key = keyIn(*added[k], month);
        const auto before = static_cast<std::size_t>(
            std::upper_bound(highest.begin(), highest.end(), key) - highest.begin());
        insertions[k] = {before, key, k};
    }
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion& a, const Insertion& b) {
                         return a.before != b.before ? a.before < b.before : a.key < b.key;
                     });
    std::vector<std::size_t> placed;
    placed.reserve(log.size() + added.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i <= log.size(); ++i) {
        while (next < insertions.size() && insertions[next].before == i)
            placed.push_back(theirsPlace | insertions[next++].index);
        if (i < log.size()) placed.push_back(i);
    }
    return placed;
}

std::vector<LogEntry> recordedInTurn(const std::vector<LogEntry>& log,
                                     const std::vector<LogEntry>& added) {
    std::vector<const LogEntry*> logEntries(log.size());
    for (std::size_t i = 0; i < log.size(); ++i) logEntries[i] = &log[i];
    std::vector<const LogEntry*> addedEntries(added.size());
    for (std::size_t k = 0; k < added.size(); ++k) addedEntries[k] = &added[k];
    std::vector<LogEntry> placed;
    placed.reserve(log.size() + added.size());
    for (std::size_t place : placeAsRecorded(logEntries, addedEntries))
        placed.push_back(place & theirsPlace ? added[place & ~theirsPlace] : log[place]);
    return placed;
}

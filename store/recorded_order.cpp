#include "store/recorded_order.h"

#include <algorithm>

#include "store/calendar.h"
#include "store/log_file.h"
#include "store/run_sort.h"

namespace {

// An entry's key, its month known or else taken from the entry before.
Real keyIn(const LogEntry& entry, int& month) {
    if (const int own = monthNumber(entry.monthName); own != 0) month = own;
    return entryChronoKey(entry, month);
}

// A line of no known month is dated by the one before it, which may be an
// added one: each entry is placed in turn, the whole log read.
std::vector<std::size_t> placeInTurn(const std::vector<const LogEntry*>& log,
                                     const std::vector<const LogEntry*>& added) {
    std::vector<std::size_t> placed(log.size());
    for (std::size_t i = 0; i < log.size(); ++i) placed[i] = i;
    auto entryAt = [&](std::size_t place) {
        return place & addedPlace ? added[place & ~addedPlace] : log[place];
    };
    for (std::size_t k = 0; k < added.size(); ++k) {
        int month = monthNumber(added[k]->monthName);
        const Real key = entryChronoKey(*added[k], month);
        std::size_t at = 0;
        while (at < placed.size() && keyIn(*entryAt(placed[at]), month) <= key) ++at;
        placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), addedPlace | k);
    }
    return placed;
}

}  // namespace

std::vector<std::size_t> placeAsRecorded(const std::vector<const LogEntry*>& log,
                                         const std::vector<const LogEntry*>& added) {
    // Every key is the entry's own, while every month is known. An added
    // entry goes before the first entry of the log whose key is greater,
    // which is where the greatest key so far first passes its own; entries
    // added before the same entry stand in the order of their keys, equal
    // keys in the order they came. One pass over each, as a long log or
    // import is read from memory, not from the cache.
    std::vector<Real> highest(log.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        const int month = monthNumber(log[i]->monthName);
        if (month == 0) return placeInTurn(log, added);
        const Real key = entryChronoKey(*log[i], month);
        highest[i] = i == 0 || key > highest[i - 1] ? key : highest[i - 1];
    }
    struct Insertion {
        std::size_t before = 0;
        Real key = 0;
        std::size_t index = 0;
    };
    std::vector<Insertion> insertions(added.size());
    for (std::size_t k = 0; k < added.size(); ++k) {
        const int month = monthNumber(added[k]->monthName);
        if (month == 0) return placeInTurn(log, added);
        const Real key = entryChronoKey(*added[k], month);
        const auto before = static_cast<std::size_t>(
            std::upper_bound(highest.begin(), highest.end(), key) - highest.begin());
        insertions[k] = {before, key, k};
    }
    const auto earlier = [](const Insertion& a, const Insertion& b) {
        return a.before != b.before ? a.before < b.before : a.key < b.key;
    };
    // Entries added in date order, as an import gives them, are nearly in
    // their order already.
    sortRuns(insertions.begin(), insertions.end(), earlier);
    std::vector<std::size_t> placed;
    placed.reserve(log.size() + added.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i <= log.size(); ++i) {
        while (next < insertions.size() && insertions[next].before == i)
            placed.push_back(addedPlace | insertions[next++].index);
        if (i < log.size()) placed.push_back(i);
    }
    return placed;
}

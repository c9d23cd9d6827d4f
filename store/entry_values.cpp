#include "store/entry_values.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "store/calendar.h"
#include "store/parallel.h"
#include "store/run_sort.h"

namespace {

Real keyOf(const LogEntry& entry) { return entryChronoKey(entry, monthNumber(entry.monthName)); }

// The keys of a list, over the cores for a long one.
std::vector<Real> keysOf(const std::vector<const LogEntry*>& entries) {
    std::vector<Real> keys(entries.size());
    constexpr std::size_t partLength = 1 << 16;
    const std::size_t parts = (entries.size() + partLength - 1) / partLength;
    forEachPart(parts, usableCores(), [&](std::size_t part) {
        const std::size_t to = std::min(entries.size(), (part + 1) * partLength);
        for (std::size_t i = part * partLength; i < to; ++i) keys[i] = keyOf(*entries[i]);
    });
    return keys;
}

// The list's places in date order, those of one key as they came.
std::vector<std::uint32_t> dateOrder(const std::vector<Real>& keys) {
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    sortRuns(order.begin(), order.end(),
             [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

// The entries of one minute, given their values: a few are compared with
// each value found so far, many through a table.
struct MinuteValues {
    std::vector<std::pair<const LogEntry*, std::uint32_t>> few;
    std::unordered_map<const LogEntry*, std::uint32_t, EntryHash, SameEntry> many;
    bool large = false;
};

constexpr std::size_t fewInAMinute = 32;

std::uint32_t valueIn(MinuteValues& minute, const LogEntry* entry, std::uint32_t& count) {
    if (minute.large) {
        auto [at, added] = minute.many.emplace(entry, count);
        if (added) ++count;
        return at->second;
    }
    for (const auto& [seen, value] : minute.few)
        if (sameEntry(*seen, *entry)) return value;
    minute.few.emplace_back(entry, count);
    return count++;
}

}  // namespace

void numberValues(const std::vector<const LogEntry*>& first,
                  const std::vector<const LogEntry*>& second, EntryValues& values) {
    values = EntryValues{};
    const std::vector<Real> firstKeys = keysOf(first);
    const std::vector<Real> secondKeys = keysOf(second);
    const std::vector<std::uint32_t> firstOrder = dateOrder(firstKeys);
    values.secondByKey = dateOrder(secondKeys);
    values.secondKeys.resize(second.size());
    for (std::size_t i = 0; i < second.size(); ++i)
        values.secondKeys[i] = secondKeys[values.secondByKey[i]];
    values.ofFirst.assign(first.size(), noValue);
    values.ofSecond.assign(second.size(), noValue);
    MinuteValues minute;
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < first.size() || b < second.size()) {
        Real key = 0;
        if (b == second.size() ||
            (a < first.size() && firstKeys[firstOrder[a]] < values.secondKeys[b]))
            key = firstKeys[firstOrder[a]];
        else
            key = values.secondKeys[b];
        std::size_t aEnd = a;
        while (aEnd < first.size() && firstKeys[firstOrder[aEnd]] == key) ++aEnd;
        std::size_t bEnd = b;
        while (bEnd < second.size() && values.secondKeys[bEnd] == key) ++bEnd;
        minute.few.clear();
        minute.many.clear();
        minute.large = aEnd - a + bEnd - b > fewInAMinute;
        for (; a < aEnd; ++a)
            values.ofFirst[firstOrder[a]] = valueIn(minute, first[firstOrder[a]], values.count);
        for (; b < bEnd; ++b) {
            const std::uint32_t at = values.secondByKey[b];
            values.ofSecond[at] = valueIn(minute, second[at], values.count);
        }
    }
}

std::uint32_t valueInSecond(const EntryValues& values, const std::vector<const LogEntry*>& second,
                            const LogEntry& entry) {
    const Real key = keyOf(entry);
    auto at = std::lower_bound(values.secondKeys.begin(), values.secondKeys.end(), key);
    for (; at != values.secondKeys.end() && *at == key; ++at) {
        const std::uint32_t place =
            values.secondByKey[static_cast<std::size_t>(at - values.secondKeys.begin())];
        if (sameEntry(*second[place], entry)) return values.ofSecond[place];
    }
    return noValue;
}

std::vector<std::int64_t> valueCounts(const std::vector<std::uint32_t>& valuesOf,
                                      std::uint32_t count) {
    std::vector<std::int64_t> counts(count, 0);
    for (std::uint32_t value : valuesOf) ++counts[value];
    return counts;
}

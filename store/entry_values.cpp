/*
 * Gives the entries of two lists numbers from 0 without gaps, the same number for equal entries.
 * Both lists are sorted by key through arrays of places and cut at the same keys into stretches,
 * which threads number independently, each from 0; a second pass then shifts each stretch past the
 * values of those before it. This rests on equal entries having equal keys, since entries are
 * compared only within one key. The sorted second list stays in EntryValues, where valueInSecond
 * searches it.
 */
#include "store/entry_values.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "store/calendar.h"
#include "store/parallel.h"
#include "store/run_sort.h"

namespace {

// An unknown month name goes in as month 0, so such an entry still has a key and is told from
// others of that key by sameEntry.
Real keyOf(const LogEntry& entry) { return entryChronoKey(entry, monthNumber(entry.monthName)); }

// The keys of a list, over the cores for a long one.
std::vector<Real> keysOf(const std::vector<const LogEntry*>& entries) {
    std::vector<Real> keys(entries.size());
    constexpr std::size_t partLength = 1 << 16;
    // Rounded up, so 65537 entries make two parts and an empty list none. Each part writes only
    // its own keys.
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
    // Hashed and compared through EntryHash and SameEntry, not by address, so equal entries at
    // different addresses meet here.
    std::unordered_map<const LogEntry*, std::uint32_t, EntryHash, SameEntry> many;
    bool large = false;
};

constexpr std::size_t fewInAMinute = 32;

// Gives the number of an equal entry already seen in this minute, or else count, the next free
// number, which then goes up by one.
std::uint32_t valueIn(MinuteValues& minute, const LogEntry* entry, std::uint32_t& count) {
    if (minute.large) {
        // emplace leaves an equal entry's older number in place, so count rises only for a new
        // value.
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

namespace {

// A stretch of keys, walked by one thread: first's places [firstFrom,
// firstTo) in date order and second's [secondFrom, secondTo), every entry
// of a key in one stretch; its values numbered from 0, then moved past the
// stretches before it.
struct alignas(64) KeyStretch {
    std::size_t firstFrom = 0;
    std::size_t firstTo = 0;
    std::size_t secondFrom = 0;
    std::size_t secondTo = 0;
    // The next free number while the stretch is walked, the number of its values afterwards. The
    // alignment keeps counts raised by different threads off one 64-byte cache line.
    std::uint32_t count = 0;
};

struct SortedSides {
    const std::vector<const LogEntry*>& first;
    const std::vector<const LogEntry*>& second;
    const std::vector<Real>& firstKeys;
    const std::vector<std::uint32_t>& firstOrder;
};

// Needs secondKeys and secondByKey filled and ofFirst and ofSecond at full size, since threads
// write into them at once, each only at the places of its own stretch.
void walkStretch(const SortedSides& sides, EntryValues& values, KeyStretch& stretch) {
    MinuteValues minute;
    std::size_t a = stretch.firstFrom;
    std::size_t b = stretch.secondFrom;
    auto firstKey = [&](std::size_t at) { return sides.firstKeys[sides.firstOrder[at]]; };
    while (a < stretch.firstTo || b < stretch.secondTo) {
        // The smaller of the two next keys; a side that has run out is not read.
        const Real key =
            b == stretch.secondTo || (a < stretch.firstTo && firstKey(a) < values.secondKeys[b])
                ? firstKey(a)
                : values.secondKeys[b];
        std::size_t aEnd = a;
        while (aEnd < stretch.firstTo && firstKey(aEnd) == key) ++aEnd;
        std::size_t bEnd = b;
        while (bEnd < stretch.secondTo && values.secondKeys[bEnd] == key) ++bEnd;
        minute.few.clear();
        // large still tells of the minute before here, so the table is cleared only if that minute
        // used it.
        if (minute.large) minute.many.clear();
        // Decided from both sides together before any entry is numbered, so a minute never changes
        // method midway: 20 and 13 entries make 33 and use the table.
        minute.large = aEnd - a + bEnd - b > fewInAMinute;
        for (; a < aEnd; ++a) {
            const std::uint32_t at = sides.firstOrder[a];
            values.ofFirst[at] = valueIn(minute, sides.first[at], stretch.count);
        }
        for (; b < bEnd; ++b) {
            const std::uint32_t at = values.secondByKey[b];
            values.ofSecond[at] = valueIn(minute, sides.second[at], stretch.count);
        }
    }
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
    // Stretches cut at keys of the longer list, so that no key is cut.
    constexpr std::size_t stretchLength = 1 << 16;
    const bool bySecond = second.size() >= first.size();
    const std::size_t longer = bySecond ? second.size() : first.size();
    // With 300000 entries, 300000 / 65536 + 1 gives 5 stretches, unless four times the cores is
    // fewer. Two empty lists still give one, which has nothing to walk.
    const std::size_t count = std::min<std::size_t>(longer / stretchLength + 1, 4 * usableCores());
    std::vector<KeyStretch> stretches(count);
    auto firstAt = [&](Real key) {
        return static_cast<std::size_t>(
            std::lower_bound(firstOrder.begin(), firstOrder.end(), key,
                             [&](std::uint32_t place, Real k) { return firstKeys[place] < k; }) -
            firstOrder.begin());
    };
    auto secondAt = [&](Real key) {
        return static_cast<std::size_t>(
            std::lower_bound(values.secondKeys.begin(), values.secondKeys.end(), key) -
            values.secondKeys.begin());
    };
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t cut = longer / count * i;
        // The cut falls on a place in the longer list, but its key divides both. Each side's
        // stretch starts at the first entry of that key, so equal entries never part; a key long
        // enough to span several cuts leaves empty stretches between them.
        const Real key = bySecond ? values.secondKeys[cut] : firstKeys[firstOrder[cut]];
        stretches[i].firstFrom = std::max(stretches[i - 1].firstFrom, firstAt(key));
        stretches[i].secondFrom = std::max(stretches[i - 1].secondFrom, secondAt(key));
    }
    for (std::size_t i = 0; i < count; ++i) {
        stretches[i].firstTo = i + 1 < count ? stretches[i + 1].firstFrom : first.size();
        stretches[i].secondTo = i + 1 < count ? stretches[i + 1].secondFrom : second.size();
    }
    const SortedSides sides{first, second, firstKeys, firstOrder};
    forEachPart(count, usableCores(),
                [&](std::size_t i) { walkStretch(sides, values, stretches[i]); });
    // Running sums of the stretches' counts: 3, 5 and 2 values give shifts of 0, 3 and 8 and a
    // total of 10.
    std::vector<std::uint32_t> before(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        before[i] = values.count;
        values.count += stretches[i].count;
    }
    // Starts only when every stretch is walked, as a shift depends on all counts before it. Each
    // place lies in one stretch and so is shifted once.
    forEachPart(count, usableCores(), [&](std::size_t i) {
        const KeyStretch& stretch = stretches[i];
        for (std::size_t a = stretch.firstFrom; a < stretch.firstTo; ++a)
            values.ofFirst[firstOrder[a]] += before[i];
        for (std::size_t b = stretch.secondFrom; b < stretch.secondTo; ++b)
            values.ofSecond[values.secondByKey[b]] += before[i];
    });
}

// second must be the list numberValues was given, in the same order, because the stored places
// index into it.
std::uint32_t valueInSecond(const EntryValues& values, const std::vector<const LogEntry*>& second,
                            const LogEntry& entry) {
    const Real key = keyOf(entry);
    auto at = std::lower_bound(values.secondKeys.begin(), values.secondKeys.end(), key);
    // Several different entries can share the key, so all of them are tried before noValue is
    // given.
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
    // Each value must be below count, as those from numberValues are; noValue would index past the
    // end.
    for (std::uint32_t value : valuesOf) ++counts[value];
    return counts;
}

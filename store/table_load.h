#pragma once
// A table of a whole log's entries loaded over several cores in two passes:
// one counts each part's entries (and meets any damaged line), the next puts
// each part's entries straight into their own slots of the table, which the
// counts place. Counting costs less than gathering the parts' tables into
// one, whose every page would be written twice. The browser's table and the
// merge's tables load so; the table itself (a LargeTable, store/large_table.h)
// is the caller's.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/log_scan.h"
#include "store/parallel.h"

// The first pass: every part of view read from its start by count(part),
// which reads it to its end or its first failure (the part counts its
// entries as they are read), over the view's threads.
template <typename Count>
void countEveryPart(LogView& view, const Count& count) {
    rewindLogView(view);
    forEachPart(view.parts.size(), view.threads,
                [&](std::size_t index) { count(view.parts[index]); });
}

// Where each part's entries go, from the counts of the parts that count:
// part i fills slots [first[i], first[i + 1]); the last is the table's size.
inline std::vector<std::size_t> firstSlots(const std::vector<std::int64_t>& counts) {
    std::vector<std::size_t> first(counts.size() + 1, 0);
    for (std::size_t i = 0; i < counts.size(); ++i)
        first[i + 1] = first[i] + static_cast<std::size_t>(counts[i]);
    return first;
}

// The second pass: each part that counts (first.size() - 1 of them) read
// from its start by fill(part, index, from, to), which puts its entries into
// slots [from, to) and says whether exactly those were the part's. True
// when every part said so.
template <typename Fill>
bool fillEveryPart(LogView& view, const std::vector<std::size_t>& first, const Fill& fill) {
    rewindLogView(view);
    const std::size_t parts = first.size() - 1;
    std::vector<char> fits(parts, 0);
    forEachPart(parts, view.threads, [&](std::size_t index) {
        fits[index] = fill(view.parts[index], index, first[index], first[index + 1]);
    });
    for (char fit : fits)
        if (!fit) return false;
    return true;
}

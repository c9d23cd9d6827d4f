#pragma once
// A stable sort for what is nearly in order already: the entries of a log or
// of another tool's file stand in date order but where a clock went back (the
// hour that ends summer time), so they come in a few runs, each in order.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// Sorts [first, last) by less, keeping equal elements in the order they
// came: the runs in order are found and merged pairwise, each merge moving
// only where the two overlap, so the work grows with the length (times the
// log of the number of runs, at most). Where there are many runs the range is
// not nearly sorted, and is sorted whole.
template <typename Iterator, typename Less>
void sortRuns(Iterator first, Iterator last, Less less) {
    const auto length = static_cast<std::size_t>(last - first);
    std::vector<Iterator> bounds{first};
    for (Iterator at = first; at != last && ++at != last;)
        if (less(*at, *(at - 1))) bounds.push_back(at);
    bounds.push_back(last);
    if (bounds.size() == 2) return;
    if (bounds.size() > 2 + length / 64) {
        std::stable_sort(first, last, less);
        return;
    }
    while (bounds.size() > 2) {
        std::vector<Iterator> merged{bounds.front()};
        std::size_t i = 0;
        for (; i + 2 < bounds.size(); i += 2) {
            // Only the ends where the two runs overlap move: what of the first
            // is not greater than the second's first stays before it, what of
            // the second is not less than the first's last stays after it.
            const Iterator middle = bounds[i + 1];
            const Iterator from = std::upper_bound(bounds[i], middle, *middle, less);
            const Iterator to = std::lower_bound(middle, bounds[i + 2], *(middle - 1), less);
            std::inplace_merge(from, middle, to, less);
            merged.push_back(bounds[i + 2]);
        }
        // An odd run left over waits for the next round.
        if (i + 1 < bounds.size()) merged.push_back(bounds.back());
        bounds = std::move(merged);
    }
}

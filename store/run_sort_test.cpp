#include "store/run_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A key and where the element first stood: elements of one key must keep
// their order.
using Element = std::pair<int, int>;

bool keyLess(const Element& a, const Element& b) { return a.first < b.first; }

std::vector<Element> numbered(const std::vector<int>& keys) {
    std::vector<Element> elements;
    for (std::size_t i = 0; i < keys.size(); ++i) elements.push_back({keys[i], static_cast<int>(i)});
    return elements;
}

// Keys in order but where a clock went back `backs` times by up to `step`
// places, as the local stamps of a long file are; many equal keys.
std::vector<int> clockKeys(std::mt19937& random, int count, int backs, int step) {
    std::vector<int> keys;
    int key = 0;
    for (int i = 0; i < count; ++i) {
        key += static_cast<int>(random() % 3);
        if (backs > 0 && static_cast<int>(random() % count) < backs) key -= static_cast<int>(random() % (step + 1));
        keys.push_back(key);
    }
    return keys;
}

// Whatever the runs, the result is std::stable_sort's.
TEST(SortRuns, SortsAsAStableSortDoes) {
    std::mt19937 random(20261107);
    struct Case {
        const char* name;
        std::vector<int> keys;
    } cases[] = {
        {"empty", {}},
        {"one", {7}},
        {"in order, keys repeated", {1, 1, 2, 2, 2, 3}},
        {"two runs overlapping at their ends", {1, 2, 3, 5, 8, 4, 5, 6, 9}},
        {"a run wholly before the one before it", {5, 6, 7, 1, 2, 3}},
        {"equal keys across the cut", {1, 2, 2, 2, 1, 2, 2, 3}},
        {"reversed: a run each, sorted whole", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"a clock going back by an hour", clockKeys(random, 100000, 6, 40)},
        {"far back, now and then", clockKeys(random, 20000, 40, 20000)},
        {"back at every step", clockKeys(random, 5000, 5000, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Element> expected = numbered(c.keys), sorted = expected;
        std::stable_sort(expected.begin(), expected.end(), keyLess);
        sortRuns(sorted.begin(), sorted.end(), keyLess);
        EXPECT_EQ(sorted, expected);
    }
}

}  // namespace

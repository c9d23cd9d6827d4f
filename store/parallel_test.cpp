#include "store/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace {

// Every part is taken exactly once, whatever the threads, and the numbers
// the threads go by index per-thread records: below the threads asked for
// and below the parts.
TEST(ForEachPart, TakesEveryPartOnceOnThreadsNumberedBelowWhatRuns) {
    for (std::size_t parts : {0, 1, 5, 1000}) {
        for (std::size_t threads : {0, 1, 4, 64}) {
            SCOPED_TRACE(testing::Message() << parts << " parts on " << threads << " threads");
            std::vector<std::atomic<int>> taken(parts);
            std::atomic<std::size_t> highest{0};
            const std::size_t ran =
                forEachPart(parts, threads, [&](std::size_t index, std::size_t thread) {
                    ++taken[index];
                    for (std::size_t seen = highest; thread > seen;)
                        highest.compare_exchange_weak(seen, thread);
                });
            for (std::size_t i = 0; i < parts; ++i) EXPECT_EQ(taken[i], 1) << "part " << i;
            // The caller's thread runs whatever was asked.
            EXPECT_GE(ran, 1u);
            EXPECT_LE(ran, std::max<std::size_t>(1, std::min(parts, threads)));
            EXPECT_LT(highest, ran);
        }
    }
}

// A worker that gives false takes no more parts on its thread: alone, it
// stops where it said so.
TEST(ForEachPart, AWorkerThatGivesFalseStopsItsThread) {
    std::vector<std::size_t> done;
    forEachPart(10, 1, [&](std::size_t index) {
        done.push_back(index);
        return index < 3;
    });
    EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2, 3}));
}

// Beside the caller, the helpers alone take the parts while the caller runs
// its own work, told how many started: none started, none is taken.
TEST(ForEachPart, BesideTheCallerTheHelpersTakeEveryPart) {
    std::vector<std::atomic<int>> taken(100);
    std::atomic<bool> callerTook{false};
    std::size_t started = 0;
    forEachPartBeside(
        taken.size(), 3,
        [&](std::size_t index, std::size_t thread) {
            if (thread == 0) callerTook = true;
            ++taken[index];
        },
        [&](std::size_t helpers) { started = helpers; });
    EXPECT_FALSE(callerTook);
    EXPECT_LE(started, 3u);
    for (std::size_t i = 0; i < taken.size(); ++i)
        EXPECT_EQ(taken[i], started > 0 ? 1 : 0) << "part " << i;
}

}  // namespace

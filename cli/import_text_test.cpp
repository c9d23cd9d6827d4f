/*
 * Runs intervalMinutes over values on both sides of its rounding steps and of its upper limit, and
 * over a negative one.
 */
#include "cli/import_text.h"

#include <gtest/gtest.h>

#include "testing/format_cases.h"

namespace {

// Half a minute rounds up; the log holds at most 99 hours 59 minutes.
TEST(IntervalMinutes, RoundsToTheNearestMinute) {
    struct Case {
        long long seconds;
        int minutes;  // -1: refused
    } cases[] = {
        {0, 0}, {29, 0}, {30, 1}, {89, 1}, {90, 2}, {5400, 90},
        {359969, 5999}, {359970, -1}, {360000, -1}, {-1, -1},
    };
    for (const Case& c : cases) {
        // Starts at a value no accepted case expects, so a success that left minutes unset would
        // fail.
        int minutes = -1;
        const char* problem = intervalMinutes(c.seconds, minutes);
        if (c.minutes < 0) {
            EXPECT_NE(problem, nullptr) << c.seconds;
        } else {
            EXPECT_EQ(problem, nullptr) << c.seconds;
            EXPECT_EQ(minutes, c.minutes) << c.seconds;
        }
    }
}

}  // namespace

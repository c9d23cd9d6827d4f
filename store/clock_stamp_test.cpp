/*
 * Checks the names at both ends of each range and just outside it, and that weekday 7 is Sunday as
 * well as 0.
 */
#include "store/clock_stamp.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockStamp, NamesOfMonthsAndWeekdays) {
    EXPECT_EQ(monthNameOf(1), "JAN");
    EXPECT_EQ(monthNameOf(12), "DEC");
    EXPECT_EQ(monthNameOf(0), "");
    EXPECT_EQ(monthNameOf(13), "");
    EXPECT_EQ(weekdayNameOf(0), "SUN");
    EXPECT_EQ(weekdayNameOf(6), "SAT");
    EXPECT_EQ(weekdayNameOf(7), "SUN");
    EXPECT_EQ(weekdayNameOf(8), "");
    EXPECT_EQ(weekdayNameOf(-1), "");
}

}  // namespace

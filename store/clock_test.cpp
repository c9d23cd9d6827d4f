/*
 * Feeds fillClockStamp broken-down times made by hand, so the pairing of two readings is checked
 * without the real clock.
 */
#include "store/clock.h"

#include <gtest/gtest.h>

namespace {

// Takes the year and month as written on a calendar; std::tm counts years from 1900 and months
// from 0.
std::tm at(int year, int month, int day, int weekday, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_wday = weekday;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

TEST(Clock, StampTakesTimeFromFirstReadingAndDateFromSecond) {
    ClockStamp stamp;
    // Read just before midnight, then just after: the late time, the new date.
    fillClockStamp(stamp, at(1991, 12, 31, 2, 23, 59), at(1992, 1, 1, 3, 0, 0));
    EXPECT_EQ(stamp.hour, 23);
    EXPECT_EQ(stamp.minute, 59);
    EXPECT_EQ(stamp.year, 1992);
    EXPECT_EQ(stamp.day, 1);
    EXPECT_EQ(stamp.monthName, "JAN");
    EXPECT_EQ(stamp.weekdayName, "WED");
}

TEST(Clock, OutOfRangeNamesStayEmptyOthersFilled) {
    ClockStamp stamp;
    // Month 13 and weekday 9 lie past the name tables, and only the two names suffer for it.
    fillClockStamp(stamp, at(1992, 1, 3, 5, 14, 5), at(1992, 13, 3, 9, 14, 5));
    EXPECT_EQ(stamp.monthName, "");
    EXPECT_EQ(stamp.weekdayName, "");
    EXPECT_EQ(stamp.day, 3);
    EXPECT_EQ(stamp.hour, 14);
    EXPECT_EQ(stamp.minute, 5);
}

}  // namespace

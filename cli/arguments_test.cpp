#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Arguments, Durations) {
    struct Case {
        const char* text;
        bool good;
        int hours, minutes;
    } cases[] = {
        {"1:30", true, 1, 30},  {"0:00", true, 0, 0},    {"99:59", true, 99, 59}, {"01:05", true, 1, 5},
        {"45", true, 0, 45},    {"90", true, 1, 30},     {"0", true, 0, 0},       {"5999", true, 99, 59},
        {"0045", true, 0, 45},  {"6000", false, 0, 0},   {"100:00", false, 0, 0}, {"1:60", false, 0, 0},
        {"1:5", false, 0, 0},   {"1:300", false, 0, 0},  {":30", false, 0, 0},    {"1:", false, 0, 0},
        {"", false, 0, 0},      {"-5", false, 0, 0},     {"+5", false, 0, 0},     {" 5", false, 0, 0},
        {"5 ", false, 0, 0},    {"1.5", false, 0, 0},    {"1:3a", false, 0, 0},   {"1:30:00", false, 0, 0},
        {"00045", false, 0, 0}, {"٣", false, 0, 0},
    };
    for (const Case& c : cases) {
        int hours = -1, minutes = -1;
        ASSERT_EQ(parseDuration(c.text, hours, minutes), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(hours, c.hours) << c.text;
            EXPECT_EQ(minutes, c.minutes) << c.text;
        }
    }
}

// Dates are checked against the calendar, and the stamp's names come from it.
TEST(Arguments, StampsAndDates) {
    struct Case {
        const char* text;
        bool good;
        const char* weekday;
        const char* month;
    } cases[] = {
        {"2026-12-20 21:15", true, "SUN", "DEC"}, {"1992-01-03 14:05", true, "FRI", "JAN"},
        {"2024-02-29 00:00", true, "THU", "FEB"}, {"2000-02-29 23:59", true, "TUE", "FEB"},
        {"1900-01-01 00:00", true, "MON", "JAN"}, {"2026-02-30 10:00", false, "", ""},
        {"2025-02-29 10:00", false, "", ""},      {"1900-02-29 10:00", false, "", ""},
        {"2026-04-31 10:00", false, "", ""},      {"2026-13-01 10:00", false, "", ""},
        {"2026-00-10 10:00", false, "", ""},      {"2026-12-00 10:00", false, "", ""},
        {"2026-12-20 24:00", false, "", ""},      {"2026-12-20 23:60", false, "", ""},
        {"2026-12-20 9:15", false, "", ""},       {"2026-12-20T21:15", true, "SUN", "DEC"},
        {"2026-12-20  21:15", false, "", ""},     {"2026-12-20", false, "", ""},
        {"1899-12-31 10:00", false, "", ""},      {"26-12-20 21:15", false, "", ""},
        {"2026-1-20 21:15", false, "", ""},       {"2026-12-20 21:15:59", true, "SUN", "DEC"},
        {"2026-12-20 21:15:60", false, "", ""},   {"2026-12-20 21:15:5", false, "", ""},
        {"2026-12-20 21:15.00", false, "", ""},   {"2026-12-20 21:1500", false, "", ""},
        {"2026-12-20 2:155", false, "", ""},      {"2026-12-20 21:15:+0", false, "", ""},
        {"2026-12-20T21:15:30", true, "SUN", "DEC"}, {"2026-12-20t21:15", false, "", ""},
        {"2026-12-20T21:15Z", false, "", ""},
    };
    for (const Case& c : cases) {
        ClockStamp stamp;
        ASSERT_EQ(parseStamp(c.text, stamp), c.good) << c.text;
        if (!c.good) continue;
        std::string text = c.text;
        EXPECT_EQ(stamp.year, std::stoi(text.substr(0, 4))) << c.text;
        EXPECT_EQ(stamp.day, std::stoi(text.substr(8, 2))) << c.text;
        EXPECT_EQ(stamp.hour, std::stoi(text.substr(11, 2))) << c.text;
        EXPECT_EQ(stamp.minute, std::stoi(text.substr(14, 2))) << c.text;
        EXPECT_EQ(stamp.weekdayName, c.weekday) << c.text;
        EXPECT_EQ(stamp.monthName, c.month) << c.text;
    }
    int year = 0, month = 0, day = 0;
    EXPECT_TRUE(parseDate("2026-12-31", year, month, day));
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 31);
    EXPECT_FALSE(parseDate("2026-12-32", year, month, day));
}

}  // namespace

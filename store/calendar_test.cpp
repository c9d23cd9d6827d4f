/*
 * Checks the calendar's names, day numbers, ordering keys and date reader. Where a second way to
 * the answer exists, the tests run through a whole range against it: month lookup against a plain
 * search of monthNames, and calendarDay against std::chrono. Past the years std::chrono can hold,
 * the count is checked against itself, 400 years apart. The ordering key is built on the same day
 * count, so its tests add the starting day, the fraction for the time of day and the order of
 * dates.
 */
#include "store/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "testing/case_names.h"

namespace {

TEST(Calendar, NamesOfMonthsAndWeekdays) {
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

TEST(Calendar, MonthNumbers) {
    EXPECT_EQ(monthNumber("JAN"), 1);
    EXPECT_EQ(monthNumber("DEC"), 12);
    // The letters are compared as they stand, so small ones name no month.
    EXPECT_EQ(monthNumber("jan"), 0);
    EXPECT_EQ(monthNumber(""), 0);
    EXPECT_EQ(monthNumber("JANUARY"), 0);
    // Every name of three capitals, and a byte of every value in each place:
    // only the twelve are months.
    auto monthOf = [](const std::string& name) {
        // A plain search, slow but easy to trust as the answer that the lookup by slot must match.
        for (std::size_t m = 0; m < monthNames.size(); ++m)
            if (monthNames[m] == name) return static_cast<int>(m) + 1;
        return 0;
    };
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b)
            for (char c = 'A'; c <= 'Z'; ++c) {
                const std::string name{a, b, c};
                // The 17,576 names share 32 slots, so many land on a month's slot and must be
                // turned down by comparing the whole name.
                ASSERT_EQ(monthNumber(name), monthOf(name)) << name;
            }
    for (int byte = 0; byte < 256; ++byte)
        for (int at = 0; at < 3; ++at) {
            std::string name = "MAY";
            // Bytes from 128 up are negative where char is signed; packedName goes through
            // unsigned char so that they do not spill into the other letters' bits. Besides MAY
            // itself, only R in the last place makes a month, MAR.
            name[static_cast<std::size_t>(at)] = static_cast<char>(byte);
            EXPECT_EQ(monthNumber(name), monthOf(name)) << byte << " at " << at;
        }
}

TEST(Calendar, ChronoKeyCountsCalendarDays) {
    EXPECT_EQ(computeChronoKey(1989, 1, 1, 0, 0), 0);
    EXPECT_EQ(computeChronoKey(1989, 12, 31, 0, 0), 364);
    // 1989, 1990 and 1991 have 365 days each, and 3 January is two days past the 1st: 1097.
    EXPECT_EQ(computeChronoKey(1992, 1, 3, 0, 0), 3 * 365 + 2);
    // 14:05 is 14.0833333 hours; the fraction of a day is not exact in floating point, so it is
    // compared within a tolerance.
    EXPECT_NEAR(computeChronoKey(1992, 1, 3, 14, 5), 1097 + 14.0833333 / 24, 1e-7);
    // Leap years as the Gregorian calendar has them.
    EXPECT_EQ(computeChronoKey(1992, 3, 1, 0, 0) - computeChronoKey(1992, 2, 28, 0, 0), 2);
    EXPECT_EQ(computeChronoKey(1900, 3, 1, 0, 0) - computeChronoKey(1900, 2, 28, 0, 0), 1);
    EXPECT_EQ(computeChronoKey(2000, 3, 1, 0, 0) - computeChronoKey(2000, 2, 28, 0, 0), 2);
    EXPECT_EQ(computeChronoKey(1988, 12, 31, 0, 0), -1);
    // Nine years of 365 days make 3285, and the leap days of 1980, 1984 and 1988 make 3288.
    EXPECT_EQ(computeChronoKey(1980, 1, 1, 0, 0), -3288);
}

TEST(Calendar, ChronoKeyKeepsDatesInOrder) {
    // Each pair: the first is earlier than the second.
    struct Moment {
        int year, month, day, hour, minute;
    };
    // In several pairs the later date has the smaller month, day or hour, so a key that let these
    // outweigh the year or month would fail.
    const std::pair<Moment, Moment> pairs[] = {
        {{1992, 1, 31, 23, 0}, {1992, 2, 1, 10, 0}},
        {{1988, 1, 1, 0, 0}, {1989, 1, 1, 0, 0}},
        {{1980, 6, 1, 0, 0}, {2158, 1, 1, 0, 0}},
        {{2168, 6, 20, 23, 59}, {2168, 12, 31, 0, 0}},
        {{1992, 12, 31, 23, 59}, {1993, 1, 1, 0, 0}},
        {{2025, 2, 28, 12, 0}, {2025, 3, 1, 0, 0}},
        {{9999, 1, 1, 0, 0}, {65535, 12, 31, 23, 59}},
    };
    for (auto [a, b] : pairs) {
        EXPECT_LT(computeChronoKey(a.year, a.month, a.day, a.hour, a.minute),
                  computeChronoKey(b.year, b.month, b.day, b.hour, b.minute))
            << a.year << "-" << a.month << "-" << a.day;
    }
}

// The day numbering is worked out by hand: it must be the standard
// library's on every date of four-digit years, and its way back.
TEST(Calendar, CalendarDaysAreTheStandardLibrarysDays) {
    using namespace std::chrono;
    // 10,000 years, or 3,652,425 days, taken one at a time.
    for (sys_days at = sys_days{year(0) / 1 / 1}; at <= sys_days{year(9999) / 12 / 31};
         at += days(1)) {
        const year_month_day date{at};
        const int y = static_cast<int>(date.year());
        const int m = static_cast<int>(static_cast<unsigned>(date.month()));
        const int d = static_cast<int>(static_cast<unsigned>(date.day()));
        // An assertion that ends the test at the first wrong day, as one slip in the count could
        // otherwise report millions.
        ASSERT_EQ(calendarDay(y, m, d), at.time_since_epoch().count()) << y << "-" << m << "-" << d;
        const CalendarDate back = dateOfCalendarDay(calendarDay(y, m, d));
        ASSERT_TRUE(back.year == y && back.month == m && back.day == d) << y << "-" << m << "-" << d;
    }
    EXPECT_EQ(calendarDay(1970, 1, 1), 0);
    EXPECT_EQ(weekdayOfCalendarDay(0), 4);  // a Thursday
    // The day before the epoch is a Wednesday: negative day numbers must give a weekday of 0 to 6
    // too.
    EXPECT_EQ(weekdayOfCalendarDay(-1), 3);
}

// The log's years go to 65535, past the standard library's: the calendar
// repeats every 400 years, 146097 days, and so must the count.
TEST(Calendar, TheLogsLaterYearsRepeatTheCalendar) {
    // 400 years of 365 days and 97 leap days make 146097. 29 February in a year without one counts
    // as 1 March, and does so in both years of a pair, so the difference holds there too.
    for (int year = 0; year + 400 <= 65535; ++year)
        for (int month : {1, 2, 3, 12})
            for (int day : {1, 28, 29})
                ASSERT_EQ(calendarDay(year + 400, month, day) - calendarDay(year, month, day), 146097)
                    << year << "-" << month << "-" << day;
}

// Past the end of a month the count runs on, and month 0 is December of the
// year before: the key of a line whose month is not known yet takes it so.
TEST(Calendar, DaysOutsideAMonthCountOn) {
    // 2024 has a 29 February, so the 30th is one day past the month's end; in 2025 day 0 of March
    // is the 28th.
    EXPECT_EQ(calendarDay(2024, 2, 30), calendarDay(2024, 3, 1));
    EXPECT_EQ(calendarDay(2025, 3, 0), calendarDay(2025, 2, 28));
    EXPECT_EQ(calendarDay(1992, 0, 5), calendarDay(1991, 12, 5));
    // Neither 39999 nor 65535 is a leap year; from the first day of such a year to its last is 364
    // days.
    EXPECT_EQ(calendarDay(40000, 1, 1) - calendarDay(39999, 1, 1), 365);
    EXPECT_EQ(calendarDay(65535, 12, 31) - calendarDay(65535, 1, 1), 364);
}

// A case whose reading is not a date leaves its date empty, as it is not compared.
struct DateCase {
    const char* name;
    const char* text;
    DateReading reading;
    CalendarDate date;
};

class ReadDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(ReadDateTest, ReadsTheDateOrSaysWhatIsWrong) {
    const DateCase& c = GetParam();
    CalendarDate date;
    EXPECT_EQ(readDate(c.text, date), c.reading);
    // On a failure readDate may already have written to date: 2026-02-29 leaves 2026, 2 and 29 in
    // it. Its contents count only when the reading is a date.
    if (c.reading == DateReading::date) {
        EXPECT_EQ(date.year, c.date.year);
        EXPECT_EQ(date.month, c.date.month);
        EXPECT_EQ(date.day, c.date.day);
    }
}

// The one-digit month has ten characters but its second dash in the wrong place, and the negative
// month has both dashes right but a dash where a digit belongs. Day 32 and month 00 have the right
// form, so they are told apart as missing from the calendar.
INSTANTIATE_TEST_SUITE_P(
    Dates, ReadDateTest,
    testing::Values(
        DateCase{"last of the year", "2026-12-31", DateReading::date, {2026, 12, 31}},
        DateCase{"leap day", "2024-02-29", DateReading::date, {2024, 2, 29}},
        DateCase{"year nought", "0000-01-01", DateReading::date, {0, 1, 1}},
        DateCase{"thirty-second", "2026-12-32", DateReading::notInCalendar, {}},
        DateCase{"leap day of no leap year", "2026-02-29", DateReading::notInCalendar, {}},
        DateCase{"month nought", "2026-00-10", DateReading::notInCalendar, {}},
        DateCase{"one-digit month", "2026-1-031", DateReading::notADate, {}},
        DateCase{"negative month", "2026--1-01", DateReading::notADate, {}},
        DateCase{"letter in the day", "2026-12-3a", DateReading::notADate, {}},
        DateCase{"slashes", "2026/12/31", DateReading::notADate, {}},
        DateCase{"a blank before", " 2026-12-31", DateReading::notADate, {}},
        DateCase{"a time after", "2026-12-31T10:00", DateReading::notADate, {}},
        DateCase{"empty", "", DateReading::notADate, {}}),
    CaseName());

}  // namespace

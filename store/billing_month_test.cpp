/*
 * Checks billing months against a table of dates, then by walking from month to month, then by the
 * month lengths both rest on. The table gives each month's first and last day as text, and the
 * result's day numbers and key are compared with its own dates. The walk needs no expected dates:
 * for each start day it asks that the months meet, that they have 28 to 31 days and that
 * billingMonthOf puts each of their days back in the same month.
 */
#include "store/billing_month.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string dateText(const CalendarDate& date) {
    // Ten characters and the closing nought fit for a four-digit year; snprintf would cut a longer
    // text rather than overrun.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Starts on the 1st, the 14th and the last days a month may lack, around
// the Februaries of 2027 (28 days) and 2028 (29), and across the year's end.
TEST(BillingMonth, MonthsOfADate) {
    struct Case {
        int start;
        CalendarDate date;
        const char* first;
        const char* last;
    } cases[] = {
        {1, {2027, 2, 1}, "2027-02-01", "2027-02-28"},
        {1, {2028, 2, 29}, "2028-02-01", "2028-02-29"},
        {1, {2026, 12, 31}, "2026-12-01", "2026-12-31"},
        {14, {2026, 12, 14}, "2026-12-14", "2027-01-13"},
        {14, {2026, 12, 13}, "2026-11-14", "2026-12-13"},
        {14, {2027, 1, 13}, "2026-12-14", "2027-01-13"},
        {14, {2027, 2, 20}, "2027-02-14", "2027-03-13"},
        {29, {2027, 1, 29}, "2027-01-29", "2027-02-27"},
        {29, {2027, 2, 27}, "2027-01-29", "2027-02-27"},
        {29, {2027, 2, 28}, "2027-02-28", "2027-03-28"},
        {29, {2028, 2, 28}, "2028-01-29", "2028-02-28"},
        {29, {2028, 2, 29}, "2028-02-29", "2028-03-28"},
        {30, {2027, 2, 28}, "2027-02-28", "2027-03-29"},
        {30, {2027, 2, 27}, "2027-01-30", "2027-02-27"},
        {30, {2028, 2, 29}, "2028-02-29", "2028-03-29"},
        {30, {2028, 2, 28}, "2028-01-30", "2028-02-28"},
        {31, {2027, 1, 31}, "2027-01-31", "2027-02-27"},
        {31, {2027, 2, 28}, "2027-02-28", "2027-03-30"},
        {31, {2027, 3, 31}, "2027-03-31", "2027-04-29"},
        {31, {2027, 4, 30}, "2027-04-30", "2027-05-30"},
        {31, {2028, 2, 28}, "2028-01-31", "2028-02-28"},
        {31, {2028, 2, 29}, "2028-02-29", "2028-03-30"},
        {31, {2026, 12, 31}, "2026-12-31", "2027-01-30"},
        {31, {2026, 12, 30}, "2026-11-30", "2026-12-30"},
    };
    for (const Case& c : cases) {
        const BillingMonth month = billingMonthOf(c.date, c.start);
        const std::string shown = std::to_string(c.start) + " " + dateText(c.date);
        EXPECT_EQ(dateText(month.first), c.first) << shown;
        EXPECT_EQ(dateText(month.last), c.last) << shown;
        EXPECT_EQ(month.firstDay, calendarDay(month.first.year, month.first.month, month.first.day));
        EXPECT_EQ(month.lastDay, calendarDay(month.last.year, month.last.month, month.last.day));
        // With start 31, 30 December 2026 comes before the start, so the key is 20261130, the
        // first day of the month before.
        EXPECT_EQ(billingMonthKey(c.date.year, c.date.month, c.date.day, c.start),
                  month.first.year * 10000 + month.first.month * 100 + month.first.day)
            << shown;
    }
}

// Every day of four years, for every start, is in exactly one month, and the
// next month starts the day after the last ends.
TEST(BillingMonth, MonthsFollowOneAnotherWithoutAGap) {
    for (int start = 1; start <= 31; ++start) {
        BillingMonth month = billingMonthOf({2026, 12, 1}, start);
        // The 48 steps pass the leap February of 2028 as well as three Februaries of 28 days.
        for (int i = 0; i < 48; ++i) {
            const BillingMonth next = nextBillingMonth(month, start);
            ASSERT_EQ(next.firstDay, month.lastDay + 1) << start << " " << dateText(month.first);
            // The shortest, such as 31 January to 27 February 2027 for start 31, has 28 days.
            ASSERT_GE(daysOf(next), 28);
            ASSERT_LE(daysOf(next), 31);
            for (std::int64_t day = next.firstDay; day <= next.lastDay; ++day) {
                const BillingMonth holding = billingMonthOf(dateOfCalendarDay(day), start);
                ASSERT_EQ(holding.firstDay, next.firstDay) << start << " " << dateText(dateOfCalendarDay(day));
            }
            month = next;
        }
    }
}

TEST(BillingMonth, DaysInMonths) {
    EXPECT_EQ(daysInMonth(2027, 2), 28);
    EXPECT_EQ(daysInMonth(2028, 2), 29);
    // 2100 divides by 100 but not by 400, so it has no leap day; 2000 divides by 400 and has one.
    EXPECT_EQ(daysInMonth(2100, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2026, 4), 30);
    EXPECT_EQ(daysInMonth(2026, 12), 31);
    // April has 30 days, so a start on the 31st moves to the 30th; the 14th fits and stays.
    EXPECT_EQ(billingStartIn(2026, 4, 31), 30);
    EXPECT_EQ(billingStartIn(2026, 4, 14), 14);
}

}  // namespace

#include "store/allowance.h"

#include <gtest/gtest.h>

#include <string>

#include "store/charges.h"
#include "store/session_file.h"
#include "testing/scratch_directory_test.h"

namespace {

std::int64_t dayOf(int year, int month, int day) { return calendarDay(year, month, day); }

// December 14 to January 13, 31 days, a limit of $40.00 warned at 80%.
struct FiguresCase {
    std::int64_t spent;
    std::int64_t today;
    AllowanceState state;
    int percent;
    std::int64_t course;
    std::int64_t remaining;
};

TEST(Allowance, StatesAtTheirEdgesToTheCent) {
    const Allowance allowance{4000, 80, 14};
    const BillingMonth month = billingMonthOf({2026, 12, 20}, 14);
    ASSERT_EQ(daysOf(month), 31);
    const FiguresCase cases[] = {
        {0, dayOf(2026, 12, 14), AllowanceState::below, 0, 0, 4000},
        {3199, dayOf(2026, 12, 14), AllowanceState::below, 79, 99169, 801},
        {3200, dayOf(2026, 12, 14), AllowanceState::warning, 80, 99200, 800},
        {3999, dayOf(2027, 1, 13), AllowanceState::warning, 99, 3999, 1},
        {4000, dayOf(2027, 1, 13), AllowanceState::reached, 100, 4000, 0},
        {4001, dayOf(2027, 1, 13), AllowanceState::reached, 100, 4001, 0},
        {9000, dayOf(2026, 12, 30), AllowanceState::reached, 225, 16412, 0},
        // A charge below nothing (a rate made so by hand) brings the spend down.
        {-150, dayOf(2026, 12, 15), AllowanceState::below, -4, -2325, 4150},
    };
    for (const FiguresCase& c : cases) {
        const AllowanceFigures figures = allowanceFigures(allowance, month, c.today, c.spent, 12.8);
        EXPECT_EQ(figures.state, c.state) << c.spent;
        EXPECT_EQ(figures.percent, c.percent) << c.spent;
        EXPECT_EQ(figures.courseCents, c.course) << c.spent;
        EXPECT_EQ(figures.remainingCents, c.remaining) << c.spent;
        EXPECT_EQ(figures.limitCents, 4000);
    }
    // Warned at 95%: $37.99 is still below, $38.00 not.
    const Allowance late{4000, 95, 14};
    EXPECT_EQ(allowanceFigures(late, month, month.firstDay, 3799, 12.8).state, AllowanceState::below);
    EXPECT_EQ(allowanceFigures(late, month, month.firstDay, 3800, 12.8).state, AllowanceState::warning);
    // At 100% the warning is the limit itself.
    const Allowance none{4000, 100, 14};
    EXPECT_EQ(allowanceFigures(none, month, month.firstDay, 3999, 12.8).state, AllowanceState::below);
}

// The course is the spend over the days gone, today's included, times the
// month's days: on the first day 28 times a February's spend, on the last the
// spend itself.
TEST(Allowance, CourseOnTheFirstAndTheLastDay) {
    const Allowance allowance{4000, 80, 1};
    const BillingMonth february = billingMonthOf({2027, 2, 10}, 1);
    ASSERT_EQ(daysOf(february), 28);
    AllowanceFigures first = allowanceFigures(allowance, february, february.firstDay, 125, 12.8);
    EXPECT_EQ(first.daysGone, 1);
    EXPECT_EQ(first.courseCents, 3500);
    AllowanceFigures last = allowanceFigures(allowance, february, february.lastDay, 3125, 12.8);
    EXPECT_EQ(last.daysGone, 28);
    EXPECT_EQ(last.courseCents, 3125);
    // Half a cent is rounded up: 1 cent over 2 of 3 days is 1.5 cents.
    const BillingMonth threeDays{{2027, 1, 1}, {2027, 1, 3}, dayOf(2027, 1, 1), dayOf(2027, 1, 3)};
    EXPECT_EQ(allowanceFigures(allowance, threeDays, dayOf(2027, 1, 2), 1, 12.8).courseCents, 2);
}

// What the rest buys, counted by hand: at $12.80 an hour 41 minutes cost
// $8.75 and 42 cost $8.96, so $8.80 buys 41; each count is the most whole
// minutes whose entry, rounded to the cent as recorded, the cents pay.
TEST(Allowance, MinutesBoughtAsRecordingPricesThem) {
    struct Case {
        std::int64_t cents;
        Real rate;
        std::int64_t minutes;
    } cases[] = {
        {880, 12.8, 41},      {875, 12.8, 41},  {874, 12.8, 40}, {896, 12.8, 42},
        {1280, 12.8, 60},     {1279, 12.8, 59}, {0, 12.8, 0},    {-5, 12.8, 0},
        {1, 12.8, 0},         {21, 12.8, 1},    {4000, 2.55, 941},
        {400000, 12.8, 18750},  // 312:30, past what one entry holds
        {100, 0, mostMinutes},  {100, -1, mostMinutes},
        {999999999999, 0.01, mostMinutes},
    };
    for (const Case& c : cases) EXPECT_EQ(minutesBought(c.cents, c.rate), c.minutes) << c.cents << " at " << c.rate;
    // Against the recorder's own pricing, up to 99:59: what an entry costs
    // buys that entry, and the minute after it costs more.
    LogEntry entry;
    entry.hourlyRate = 9.95;
    entry.surchargeRate = 0.25;
    auto cost = [&](std::int64_t minutes) {
        entry.hoursOnLine = static_cast<std::uint16_t>(minutes / 60);
        entry.minutesOnLine = static_cast<std::uint16_t>(minutes % 60);
        return entryCents(entry);
    };
    for (std::int64_t minutes = 0; minutes < 5999; minutes += 7) {
        const std::int64_t cents = cost(minutes);
        const std::int64_t bought = minutesBought(cents, entry.hourlyRate + entry.surchargeRate);
        EXPECT_GE(bought, minutes);
        EXPECT_LE(cost(bought), cents) << minutes;
        EXPECT_GT(cost(bought + 1), cents) << minutes;
    }
}

class AllowanceLog : public ScratchDirectoryTest {};

std::string line(const char* names, int day, int year, int hours, int minutes) {
    return std::string(names) + "10 0 " + std::to_string(day) + " " + std::to_string(year) + " " +
           std::to_string(hours) + " " + std::to_string(minutes) + "  1.2500000000E+01  3.0000000000E-01\r\n";
}

// The month's entries from its first day to its last count, each in whole
// cents; no log is no spend.
TEST_F(AllowanceLog, SpendOfTheBillingMonth) {
    const RateSettings settings;
    const BillingMonth month = billingMonthOf({2028, 2, 29}, 29);  // 2028-02-29 to 2028-03-28
    EXPECT_EQ(billingMonthSpend(month, settings), 0);
    putFile("MARLEK.DAT", line("MONFEB", 28, 2028, 1, 0) + line("TUEFEB", 29, 2028, 0, 1) +
                              line("TUEFEB", 29, 2028, 0, 1) + line("WEDMAR", 1, 2028, 1, 0) +
                              line("TUEMAR", 28, 2028, 0, 30) + line("WEDMAR", 29, 2028, 2, 0));
    // 0.21 twice, 12.80, 6.40.
    EXPECT_EQ(billingMonthSpend(month, settings), 21 + 21 + 1280 + 640);
    ClockStamp noon;
    noon.year = 2028;
    noon.monthName = "MAR";
    noon.day = 1;
    noon.hour = 12;
    const AllowanceFigures figures = checkAllowance({2000, 80, 29}, instantOf(noon), settings);
    EXPECT_EQ(figures.spentCents, 1962);
    EXPECT_EQ(figures.daysGone, 2);
    EXPECT_EQ(figures.state, AllowanceState::warning);
    EXPECT_EQ(figures.remainingCents, 38);
    EXPECT_EQ(figures.remainingMinutes, 1);  // 0:01 is $0.21, 0:02 $0.43
}

// A session open now counts as its stop would record it: its entries, each
// under 100 hours and stamped at its own start, in the month they fall in.
// One of 120 hours from 25 February 2028 is 99:59 that day ($1279.79) and
// 20:01 from 29 February 03:59 ($256.21); one of an earlier boot runs up
// nothing.
TEST(Allowance, OpenSessionsAtTheirRunningCost) {
    const RateSettings settings;
    ClockStamp start;
    start.year = 2028;
    start.monthName = "FEB";
    start.day = 25;
    RunningSession session;
    session.line.start = instantOf(start);
    session.minutes = 120 * 60;
    RunningSession stale = session;
    stale.stale = true;
    const std::vector<RunningSession> sessions = {session, stale};
    EXPECT_EQ(sessionSpend(sessions, billingMonthOf({2028, 2, 25}, 1), settings), 127979 + 25621);
    EXPECT_EQ(sessionSpend(sessions, billingMonthOf({2028, 3, 1}, 29), settings), 25621);
    EXPECT_EQ(sessionSpend(sessions, billingMonthOf({2028, 2, 20}, 29), settings), 127979);
    EXPECT_EQ(sessionSpend({stale}, billingMonthOf({2028, 2, 25}, 1), settings), 0);
}

}  // namespace

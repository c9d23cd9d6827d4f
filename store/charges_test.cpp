#include "store/charges.h"

#include <gtest/gtest.h>

#include <string>

#include "store/clock_stamp.h"
#include "store/number_forms.h"

namespace {

// 1 to 12 by the list of names, 0 for another.
int monthOf(const std::string& name) {
    for (std::size_t m = 0; m < monthNames.size(); ++m)
        if (monthNames[m] == name) return static_cast<int>(m) + 1;
    return 0;
}

LogEntry timed(int hours, int minutes, Real hourly = 12.5, Real surcharge = 0.3) {
    LogEntry entry;
    entry.hoursOnLine = static_cast<std::uint16_t>(hours);
    entry.minutesOnLine = static_cast<std::uint16_t>(minutes);
    entry.hourlyRate = hourly;
    entry.surchargeRate = surcharge;
    return entry;
}

TEST(Charges, RoundedChargesOfEntries) {
    struct Case {
        int hours, minutes;
        Real hourly, surcharge;
        const char* cost;
    } cases[] = {
        {1, 30, 12.5, 0.3, "  19.20"}, {0, 1, 12.5, 0.3, "   0.21"}, {0, 5, 12.5, 0.3, "   1.07"},
        {1, 75, 12.5, 0.3, "  28.80"}, {2, 15, 12.5, 0.3, "  28.80"}, {99, 99, 12.5, 0.3, "1288.32"},
        {0, 0, 12.5, 0.3, "   0.00"}, {40, 40, 0, 0, "   0.00"},
    };
    for (const Case& c : cases) {
        Real charge = roundToCents(entryCharge(timed(c.hours, c.minutes, c.hourly, c.surcharge)));
        EXPECT_EQ(moneyForm(charge), c.cost) << c.hours << ":" << c.minutes;
    }
    EXPECT_NEAR(entryCharge(timed(0, 1)), 0.213333, 1e-6);
}

// Sums of whole cents are the browser's rounded charges, to the bit, for
// every time on line and a spread of rates, halves and negatives among them.
TEST(Charges, CentsAreTheRoundedChargeTimesAHundred) {
    const Real rates[][2] = {{12.5, 0.3}, {2.5, 0}, {0.01, 0.005}, {99.99, 99.99}, {-1.25, 0.3}, {0.3, 0.0}};
    for (const auto& rate : rates)
        for (int hours = 0; hours < 100; hours += 7)
            for (int minutes = 0; minutes < 100; ++minutes) {
                LogEntry entry = timed(hours, minutes, rate[0], rate[1]);
                ASSERT_EQ(entryCents(entry) / Real{100}, roundToCents(entryCharge(entry)))
                    << hours << ":" << minutes << " at " << rate[0] << "+" << rate[1];
            }
}

TEST(Charges, ChargeIsTwoProductsSummed) {
    LogEntry entry = timed(3, 7, 12.34, 0.56);
    Real rate = 12.34 + 0.56;
    EXPECT_EQ(entryCharge(entry), 3 * rate + (7 / 60.0) * rate);
}

TEST(Charges, RoundToCentsTakesHalfCentsAwayFromZero) {
    EXPECT_EQ(roundToCents(0.125), 0.13);
    EXPECT_EQ(roundToCents(-0.125), -0.13);
    EXPECT_EQ(roundToCents(0.124), 0.12);
    EXPECT_EQ(roundToCents(19.2), 19.2);
}

TEST(Charges, MonthNumbers) {
    EXPECT_EQ(monthNumber("JAN"), 1);
    EXPECT_EQ(monthNumber("DEC"), 12);
    EXPECT_EQ(monthNumber("jan"), 0);
    EXPECT_EQ(monthNumber(""), 0);
    EXPECT_EQ(monthNumber("JANUARY"), 0);
    // Every name of three capitals, and a byte of every value in each place:
    // only the twelve are months.
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b)
            for (char c = 'A'; c <= 'Z'; ++c) {
                const std::string name{a, b, c};
                ASSERT_EQ(monthNumber(name), monthOf(name)) << name;
            }
    for (int byte = 0; byte < 256; ++byte)
        for (int at = 0; at < 3; ++at) {
            std::string name = "MAY";
            name[static_cast<std::size_t>(at)] = static_cast<char>(byte);
            EXPECT_EQ(monthNumber(name), monthOf(name)) << byte << " at " << at;
        }
}

TEST(Charges, ChronoKeyCountsCalendarDays) {
    EXPECT_EQ(computeChronoKey(1989, 1, 1, 0, 0), 0);
    EXPECT_EQ(computeChronoKey(1989, 12, 31, 0, 0), 364);
    EXPECT_EQ(computeChronoKey(1992, 1, 3, 0, 0), 3 * 365 + 2);
    EXPECT_NEAR(computeChronoKey(1992, 1, 3, 14, 5), 1097 + 14.0833333 / 24, 1e-7);
    // Leap years as the Gregorian calendar has them.
    EXPECT_EQ(computeChronoKey(1992, 3, 1, 0, 0) - computeChronoKey(1992, 2, 28, 0, 0), 2);
    EXPECT_EQ(computeChronoKey(1900, 3, 1, 0, 0) - computeChronoKey(1900, 2, 28, 0, 0), 1);
    EXPECT_EQ(computeChronoKey(2000, 3, 1, 0, 0) - computeChronoKey(2000, 2, 28, 0, 0), 2);
    EXPECT_EQ(computeChronoKey(1988, 12, 31, 0, 0), -1);
    EXPECT_EQ(computeChronoKey(1980, 1, 1, 0, 0), -3288);
}

TEST(Charges, ChronoKeyKeepsDatesInOrder) {
    // Each pair: the first is earlier than the second.
    struct Moment {
        int year, month, day, hour, minute;
    };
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

}  // namespace

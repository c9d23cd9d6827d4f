#include "store/charges.h"

#include <gtest/gtest.h>

#include <cmath>

#include "store/number_forms.h"

namespace {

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

// The readers' cents, priced without a division or a call, are
// roundToInteger's of entryCharge to the cent, and out of range where it
// would end with 207: halves either way, minutes past the hour, rates that
// drive a charge to the edge of 32-bit cents and past it, no number at all.
TEST(Charges, ReadersCentsAreTheRoundedCharge) {
    const Real rates[][2] = {{12.5, 0.3},   {0.06, 0},         {-0.06, 0},   {0.01, 0.005},
                             {-1.25, 0.3},  {1e-9, 0},         {327.67, 0},  {300, 27.67},
                             {-327.67, 0},  {1.0e6, 0},        {1e308, 1e308}, {0.1, 0.2}};
    const int times[][2] = {{0, 0}, {0, 1}, {0, 30}, {0, 59}, {0, 60}, {0, 99}, {1, 0}, {99, 99},
                            {65535, 65535}, {65535, 0}, {0, 65535}, {6553, 35}, {6553, 36}};
    CentsMemo memo;  // one for every case: the rates change between them
    for (const auto& rate : rates)
        for (const auto& time : times) {
            LogEntry entry = timed(time[0], time[1], rate[0], rate[1]);
            const Real rounded = std::round(entryCharge(entry) * 100);
            const bool inRange = std::fabs(rounded) <= 2147483647.0;
            std::int32_t cents = 12345;
            ASSERT_EQ(entryCentsInRange(entry, cents), inRange)
                << time[0] << ":" << time[1] << " at " << rate[0] << "+" << rate[1];
            if (inRange) {
                ASSERT_EQ(cents, entryCents(entry)) << time[0] << ":" << time[1];
            }
            // Through a memo, twice: once priced, once recalled.
            for (int round = 0; round < 2; ++round) {
                std::int32_t recalled = 12345;
                ASSERT_EQ(memoCentsInRange(memo, entry, recalled), inRange) << round;
                if (inRange) {
                    ASSERT_EQ(recalled, cents) << time[0] << ":" << time[1] << " round " << round;
                }
            }
        }
    LogEntry none = timed(1, 0, std::nan(""), 0);
    std::int32_t cents = 0;
    EXPECT_FALSE(entryCentsInRange(none, cents));
    // Every minute of an hour and a spread of hours, at rates whose charges
    // fall on half cents, the rates taking turns (a sum of two rates that
    // is another pair's sum prices alike), through the memo too.
    for (const Real hourly : {0.06, 0.18, -0.3, 12.5, 9.95})
        for (int hours = 0; hours < 30; ++hours)
            for (int minutes = 0; minutes < 120; ++minutes)
                for (const Real surcharge : {0.25, 0.5, 0.25 + hourly - hourly}) {
                    LogEntry entry = timed(hours, minutes, hourly, surcharge);
                    ASSERT_TRUE(entryCentsInRange(entry, cents));
                    ASSERT_EQ(cents, entryCents(entry)) << hours << ":" << minutes << " at " << hourly;
                    std::int32_t recalled = 0;
                    ASSERT_TRUE(memoCentsInRange(memo, entry, recalled));
                    ASSERT_EQ(recalled, cents) << hours << ":" << minutes << " at " << hourly << "+" << surcharge;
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

}  // namespace

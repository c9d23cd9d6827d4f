#include "cli/text_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string rateText(Real value) {
    char text[rateRoom];
    return std::string(text, putRateAt(text, value));
}

std::string shortestText(Real value) {
    char text[64];
    return std::string(text, putShortestAt(text, value));
}

// Rates come back as the text that reads as them, and the texts kept for
// repeated rates never stand in for another value: many values in turn,
// more than are kept, each asked twice.
TEST(TextOutput, RatesAndNumbers) {
    const struct {
        Real value;
        const char* rate;
        const char* shortest;
    } cases[] = {
        {12.5, "12.50", "12.5"},   {0.3, "0.30", "0.3"},        {0, "0.00", "0"},
        {0.125, "0.125", "0.125"}, {-1.5, "-1.50", "-1.5"},     {99.99, "99.99", "99.99"},
        {1e20, "100000000000000000000.00", "1e+20"},           {0.001, "0.001", "0.001"},
        {12.345678901, "12.345678901", "12.345678901"},       {7, "7.00", "7"},
    };
    for (int round = 0; round < 3; ++round)
        for (const auto& c : cases) {
            EXPECT_EQ(rateText(c.value), c.rate) << c.value;
            EXPECT_EQ(shortestText(c.value), c.shortest) << c.value;
        }
    EXPECT_EQ(rateText(1.7e38).size(), 42u);
    EXPECT_LE(rateText(2.9e-39).size(), rateRoom);
}

TEST(TextOutput, MoneyTimesAndPaddedNumbers) {
    EXPECT_EQ(centsText(1920), "19.20");
    EXPECT_EQ(centsText(5), "0.05");
    EXPECT_EQ(centsText(-5), "-0.05");
    EXPECT_EQ(centsText(-150), "-1.50");
    EXPECT_EQ(centsText(0), "0.00");
    EXPECT_EQ(centsText(3189324800), "31893248.00");
    EXPECT_EQ(hoursAndMinutesText(90), "1:30");
    EXPECT_EQ(hoursAndMinutesText(5), "0:05");
    EXPECT_EQ(hoursAndMinutesText(6039), "100:39");
    char line[64];
    char* at = putZeroPaddedAt(line, 7, 2);
    *at++ = ' ';
    at = putZeroPaddedAt(at, 1992, 4);
    *at++ = ' ';
    at = putZeroPaddedAt(at, 65535, 4);  // a year typed by hand keeps its digits
    *at++ = ' ';
    at = putIntegerAt(at, -42);
    EXPECT_EQ(std::string(line, at), "07 1992 65535 -42");
}

// What is gathered without a file grows as needed and keeps every byte.
TEST(TextOutput, GathersMoreThanItsBuffer) {
    TextOutput out{{}, 0, -1};
    std::string expected;
    for (int i = 0; i < 300000; ++i) {
        putText(out, "line ");
        putInteger(out, i);
        putChar(out, '\n');
        expected += "line " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(written(out), expected);
}

}  // namespace

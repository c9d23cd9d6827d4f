#include "store/number_forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/exponent_form.h"

namespace {

// The form as the number reader meets it: a word, its leading blank skipped.
std::string wordOf(const std::string& form) { return form[0] == ' ' ? form.substr(1) : form; }

struct ExponentCase {
    Real value;
    const char* text;
};

TEST(NumberForms, ExponentForm) {
    const ExponentCase cases[] = {
        {12.5, " 1.2500000000E+01"},
        {0, " 0.0000000000E+00"},
        {-0.0, " 0.0000000000E+00"},
        {-1.5, "-1.5000000000E+00"},
        {0.3, " 3.0000000000E-01"},
        {34567.5, " 3.4567500000E+04"},
        // The carry makes a new leading digit and raises the exponent.
        {0.999999999996, " 1.0000000000E+00"},
        {99999999999.5, " 1.0000000000E+11"},
        // Twelve digits are cut off first, then kept to eleven: the twelfth
        // digit of 1.23456789014999... is 4, so nothing is raised.
        {1.2345678901499997, " 1.2345678901E+00"},
        {1.2345678901500003, " 1.2345678902E+00"},
        {1e-5, " 1.0000000000E-05"},
        {-2.5e-12, "-2.5000000000E-12"},
        {1.7e38, " 1.7000000000E+38"},
        {1.5e100, " 1.5000000000E+100"},
    };
    for (const ExponentCase& c : cases) {
        EXPECT_EQ(exponentForm(c.value), c.text) << c.value;
        std::string appended = "x";
        appendExponentForm(appended, c.value);
        EXPECT_EQ(appended, std::string("x") + c.text) << c.value;
    }
}

TEST(NumberForms, ExponentFormOfManyValuesKeepsEachItsOwn) {
    // Values met one after another must not take each other's cached form.
    for (int i = 0; i < 1000; ++i) {
        Real value = i * 0.25;
        Real back = 0;
        ASSERT_TRUE(parseReal(wordOf(exponentForm(value)), back));
        EXPECT_EQ(back, value);
    }
}

struct FixedCase {
    Real value;
    int width;
    int decimals;
    const char* text;
};

TEST(NumberForms, FixedForm) {
    const FixedCase cases[] = {
        {12.5, 7, 2, "  12.50"},
        {0, 7, 2, "   0.00"},
        {1234.567, 7, 2, "1234.57"},
        {12345.678, 7, 2, "12345.68"},
        {9.996, 7, 2, "  10.00"},
        {0.125, 7, 2, "   0.13"},
        {-0.001, 7, 2, "  -0.00"},
        {-19.2, 7, 2, " -19.20"},
        {0.005, 7, 2, "   0.01"},
        {0.004, 7, 2, "   0.00"},
        {0.05, 7, 2, "   0.05"},
        {0.3, 5, 2, " 0.30"},
        {99.99, 5, 2, "99.99"},
        {100, 5, 2, "100.00"},
        {0.999, 5, 2, " 1.00"},
        {7.5, 1, 0, "8"},
        {1e15, 0, 2, "1000000000000000.00"},
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ(fixedForm(c.value, c.width, c.decimals), c.text) << c.value;
    EXPECT_EQ(moneyForm(1288.32), "1288.32");
}

TEST(NumberForms, IntegerForm) {
    EXPECT_EQ(integerForm(7, 2), " 7");
    EXPECT_EQ(integerForm(12, 2), "12");
    EXPECT_EQ(integerForm(7, 0), "7");
    EXPECT_EQ(integerForm(0, 1), "0");
    EXPECT_EQ(integerForm(-45, 4), " -45");
    EXPECT_EQ(integerForm(65535, 0), "65535");
}

TEST(NumberForms, RoundToIntegerTakesHalvesAwayFromZero) {
    const std::pair<Real, std::int32_t> cases[] = {
        {2.5, 3}, {-2.5, -3}, {0.49, 0}, {-0.49, 0}, {1599.5, 1600}, {1920.0, 1920},
        // 1.005 x 100 lands a hair below 100.5 in binary, so it goes down.
        {1.005 * 100, 100},
    };
    for (auto [value, expected] : cases) EXPECT_EQ(roundToInteger(value), expected) << value;
}

TEST(NumberFormsDeathTest, RoundingBeyondThe32BitRangeEndsWithError207) {
    EXPECT_EXIT(roundToInteger(1e30 * 100), testing::ExitedWithCode(207),
                "Runtime error 207 at roundToInteger");
    EXPECT_EQ(roundToInteger(2147483647.0), 2147483647);
    EXPECT_EQ(roundToInteger(-2147483647.4), -2147483647);
}

TEST(NumberForms, ParseInteger) {
    const std::pair<const char*, std::int32_t> accepted[] = {
        {"42", 42},          {"+7", 7},          {"-7", -7},       {"0005", 5},
        {"2147483647", 2147483647}, {"-2147483647", -2147483647},
        {"$1F", 31},         {"$ff", 255},       {"-$10", -16},    {"$FFFFFFFF", -1},
    };
    for (auto [word, expected] : accepted) {
        std::int32_t value = 0;
        EXPECT_TRUE(parseInteger(word, value)) << word;
        EXPECT_EQ(value, expected) << word;
    }
    for (const char* word : {"4x", "", "+", "-", "$", "$G", "2147483648", "$100000000", "1.0", "1e3"}) {
        std::int32_t value = 0;
        EXPECT_FALSE(parseInteger(word, value)) << word;
    }
}

TEST(NumberForms, ParseReal) {
    const std::pair<const char*, Real> accepted[] = {
        {"1.2500000000E+01", 12.5}, {"7", 7},         {".5", 0.5},   {"5.", 5},
        {"-1.5", -1.5},             {"+3e2", 300},    {"2E-3", 0.002}, {"1.7E38", 1.7e38},
        {"3E-39", 3e-39},           {".", 0},         {"3.0000000000E-01", 0.3},
        // Below the smallest real a number reads as zero.
        {"1e-63", 0},               {"0.1E-63", 0},   {"-2E-39", 0},
    };
    for (auto [word, expected] : accepted) {
        Real value = -1;
        EXPECT_TRUE(parseReal(word, value)) << word;
        EXPECT_EQ(value, expected) << word;
    }
    // Beyond the largest real: refused, since it could not be written back in
    // the 17-character form and read again.
    for (const char* word : {"1E", "E5", "1.5x", "1E64", "1E-64", "", "-", "1..2", "1e+", "$10",
                             "1e2.5", "abc", "1E39", "1e63", "-1.71E38", "10E63"}) {
        Real value = 0;
        EXPECT_FALSE(parseReal(word, value)) << word;
    }
}

TEST(NumberForms, SteppedRateReadsBackAndShowsUnchanged) {
    // A rate stepped up and down by cents carries a tiny error; its exponent
    // form reads back to the same value within the type's precision.
    Real rate = 12.5;
    for (int i = 0; i < 300; ++i) rate += 0.01;
    for (int i = 0; i < 300; ++i) rate -= 0.01;
    Real back = 0;
    ASSERT_TRUE(parseReal(wordOf(exponentForm(rate)), back));
    EXPECT_NEAR(back, rate, 1e-10);
    EXPECT_EQ(moneyForm(rate), "  12.50");
}

}  // namespace

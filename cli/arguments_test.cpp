/*
 * Checks how typed words become values and usage errors, mostly through tables of accepted and
 * refused cases. The value parsers are called directly, while the missing-value test drives
 * nextOption over an argument list built by TypedWords. Failures in the tables print the text
 * typed, so the row at fault can be found.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both forms are tried at their edges: 5999 and 99:59 are the last accepted, 6000 and 100:00 the
// first refused. "0045" has the four digits allowed and "00045" one too many. The last row is a
// digit outside ASCII, whose bytes must not pass for a number.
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
        // No good row expects -1, so a result that was never written shows up.
        int hours = -1, minutes = -1;
        // A wrong verdict ends the test here, before results that mean nothing are compared.
        ASSERT_EQ(parseDuration(c.text, hours, minutes), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(hours, c.hours) << c.text;
            EXPECT_EQ(minutes, c.minutes) << c.text;
        }
    }
}

// Dates are checked against the calendar, and the stamp's names come from it.
TEST(Arguments, StampsAndDates) {
    // 2000 is a leap year and 1900 is not, so February 29 passes in one and fails in the other.
    // The refused times include right lengths with wrong contents: "2:155" puts the colon one
    // place early, and ":+0" has a sign where a digit belongs.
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
        // Refused rows have empty names and no stamp to compare.
        if (!c.good) continue;
        // The expected numbers are cut from the typed text itself; fixed positions will do,
        // because an accepted stamp has its fields in the same places.
        std::string text = c.text;
        EXPECT_EQ(stamp.year, std::stoi(text.substr(0, 4))) << c.text;
        EXPECT_EQ(stamp.day, std::stoi(text.substr(8, 2))) << c.text;
        EXPECT_EQ(stamp.hour, std::stoi(text.substr(11, 2))) << c.text;
        EXPECT_EQ(stamp.minute, std::stoi(text.substr(14, 2))) << c.text;
        EXPECT_EQ(stamp.weekdayName, c.weekday) << c.text;
        EXPECT_EQ(stamp.monthName, c.month) << c.text;
    }
    // parseDate is also called by itself, since a stamp keeps the month only as a name and its
    // number would go unchecked.
    int year = 0, month = 0, day = 0;
    EXPECT_TRUE(parseDate("2026-12-31", year, month, day));
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 31);
    EXPECT_FALSE(parseDate("2026-12-32", year, month, day));
}

// Arguments over words typed, "marlek" first; getopt_long may reorder the
// pointers, so they live here.
struct TypedWords {
    // Owns the characters that pointers refers to, while args.values refers to pointers. A copy of
    // a TypedWords would still have its args.values in the original's pointers, so each list is
    // built in place.
    std::vector<std::string> words;
    std::vector<char*> pointers;
    Arguments args;
    explicit TypedWords(std::vector<std::string> typed) : words(std::move(typed)) {
        // getopt_long takes the first value for the program's name and starts after it. The
        // insertion must come before the pointers are taken, as it moves the strings.
        words.insert(words.begin(), "marlek");
        for (std::string& word : words) pointers.push_back(word.data());
        // An argument list ends in a null pointer, which is not counted: count comes from words.
        pointers.push_back(nullptr);
        args.count = static_cast<int>(words.size());
        args.values = pointers.data();
    }
};

// A missing value is worded by the option's value name, long or short, and
// "a value" for an option without one.
TEST(Arguments, MissingValuesByTheirNames) {
    static const option longOptions[] = {{"dir", required_argument, nullptr, 'd'},
                                         {"at", required_argument, nullptr, 'a'},
                                         {}};
    // "at" is left out on purpose, to get the fallback wording "a value".
    static constexpr ValueName names[] = {{'d', "a directory"}};
    // "--di" shows that an abbreviation is reported by its full name. In the last row "--dir"
    // takes "x", so only "--at" lacks its value.
    struct Case {
        std::vector<std::string> typed;
        const char* error;
    } cases[] = {
        {{"--dir"}, "--dir needs a directory"},
        {{"--di"}, "--dir needs a directory"},
        {{"-d"}, "-d needs a directory"},
        {{"--at"}, "--at needs a value"},
        {{"--dir", "x", "--at"}, "--at needs a value"},
    };
    for (const Case& c : cases) {
        TypedWords line(c.typed);
        // The codes returned do not matter here; the loop only runs the scan to its end so that
        // the error is kept.
        while (nextOption(line.args, "d:", longOptions, names) != -1) {
        }
        EXPECT_EQ(line.args.error, c.error) << c.typed[0];
    }
}

enum class Size { small, large };
constexpr Choice<Size> sizes[] = {{"small", Size::small}, {"large", Size::large}};

// The message's list is built from the table, however long it is; a word
// not in it leaves the value as it was.
TEST(Arguments, ChoicesFromTheirTable) {
    // One, two and three rows cover each way of joining: no separator, " or " alone, and a comma
    // before the final " or ".
    constexpr Choice<int> one[] = {{"only", 1}};
    constexpr Choice<int> three[] = {{"a", 1}, {"b", 2}, {"c", 3}};
    EXPECT_EQ(choiceNames(one), "only");
    EXPECT_EQ(choiceNames(sizes), "small or large");
    EXPECT_EQ(choiceNames(three), "a, b or c");

    Arguments args;
    Size size = Size::small;
    takeChoice(args, "--size", "size", "large", sizes, size);
    EXPECT_EQ(size, Size::large);
    EXPECT_TRUE(args.error.empty());
    // Names are matched exactly, so a capital letter is enough for a refusal. size is still large
    // from the call before, which shows that the refusal did not touch it.
    takeChoice(args, "--size", "size", "Large", sizes, size);
    EXPECT_EQ(size, Size::large);
    EXPECT_EQ(args.error, "--size: not a size: 'Large' (small or large)");
}

// A table of rows that carry more than a value (a format's reader, say) is
// chosen from by the rows' names alike.
TEST(Arguments, RowsChosenByName) {
    // Format has no member called value, so takeChoice could not serve it; chosenRow needs only
    // name and hands back the whole row.
    struct Format {
        std::string_view name;
        bool countsElements;
    };
    constexpr Format formats[] = {{"lines", false}, {"array", true}};
    Arguments args;
    // The name set here is what puts "import: " before the message expected below.
    args.name = "import";
    const Format* chosen = chosenRow(args, "--format", "format", "array", formats);
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->countsElements);
    // An empty word matches no row and is still quoted in the message, as ''.
    EXPECT_EQ(chosenRow(args, "--format", "format", "", formats), nullptr);
    EXPECT_EQ(args.error, "import: --format: not a format: '' (lines or array)");
}

}  // namespace

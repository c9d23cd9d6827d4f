/*
 * Compares browser rows with their exact text, blanks included. The table of cases fills the
 * fields by hand through fieldsOf and also holds each row to its usual length. Two further tests
 * take the values that outgrow their columns, and rows made from a log entry, where the cost is
 * worked out and the names are cut before the same formatting runs.
 */
#include "store/browser_row.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/case_names.h"
#include "testing/example_log_entries.h"

namespace {

// Takes plain ints so that a case can be written with bare numbers, and narrows them to the row's
// 16-bit fields. The two names are kept as views, so their text must outlive the result, as string
// literals do.
BrowserRowFields fieldsOf(int hour, int minute, const char* weekday, int day, const char* month,
                         int year, int hoursOnLine, int minutesOnLine, Real cost) {
    BrowserRowFields f;
    f.hour = static_cast<std::uint16_t>(hour);
    f.minute = static_cast<std::uint16_t>(minute);
    f.weekdayName = weekday;
    f.day = static_cast<std::uint16_t>(day);
    f.monthName = month;
    f.year = static_cast<std::uint16_t>(year);
    f.hoursOnLine = static_cast<std::uint16_t>(hoursOnLine);
    f.minutesOnLine = static_cast<std::uint16_t>(minutesOnLine);
    f.cost = cost;
    return f;
}

struct LineCase {
    const char* name;
    BrowserRowFields fields;
    const char* line;
};

class BrowserRowTest : public testing::TestWithParam<LineCase> {};

TEST_P(BrowserRowTest, GivesTheLine) {
    const LineCase& c = GetParam();
    EXPECT_EQ(browserRow(c.fields), c.line);
    // Checked apart from the text, so that a case whose expected line is itself of the wrong width
    // fails too.
    EXPECT_EQ(browserRow(c.fields).size(), 43u);
}

// The hours stand on both sides of each change in putHour: 0, 1, 9, 10, 12, 13, 21 and 22. The
// years do the same for putYear: 1999 gives 99, 2000 gives 00, 2009 gives 09 and 2010 gives 10,
// while 1900 gives a blank and a 0, since years before 2000 are padded with a blank.
INSTANTIATE_TEST_SUITE_P(
    Lines, BrowserRowTest,
    testing::Values(
        LineCase{"Example", fieldsOf(13, 7, "MON", 7, "JAN", 1991, 1, 30, 19.2),
                 " 01:07p   MON 07 JAN 91   01:30   $  19.20 "},
        LineCase{"Midnight", fieldsOf(0, 5, "SUN", 1, "MAR", 1992, 0, 5, 1.07),
                 " 12:05a   SUN 01 MAR 92   00:05   $   1.07 "},
        LineCase{"MorningSingleDigit", fieldsOf(9, 30, "TUE", 15, "OCT", 2003, 12, 30, 160),
                 " 09:30a   TUE 15 OCT 03   12:30   $ 160.00 "},
        LineCase{"Noon", fieldsOf(12, 0, "WED", 31, "DEC", 2015, 1, 5, 13.47),
                 " 12:00p   WED 31 DEC 15   01:05   $  13.47 "},
        LineCase{"LastMinute", fieldsOf(23, 59, "SAT", 9, "FEB", 2009, 99, 99, 1288.32),
                 " 11:59p   SAT 09 FEB 09   99:99   $1288.32 "},
        LineCase{"TenInTheMorning", fieldsOf(10, 10, "THU", 10, "APR", 2000, 10, 0, 0),
                 " 10:10a   THU 10 APR 00   10:00   $   0.00 "},
        LineCase{"ElevenInTheMorning", fieldsOf(11, 9, "FRI", 3, "MAY", 1999, 0, 9, 1.92),
                 " 11:09a   FRI 03 MAY 99   00:09   $   1.92 "},
        LineCase{"NineAtNight", fieldsOf(21, 45, "SUN", 28, "JUN", 2010, 2, 15, 28.8),
                 " 09:45p   SUN 28 JUN 10   02:15   $  28.80 "},
        LineCase{"TenAtNight", fieldsOf(22, 1, "MON", 30, "JUL", 1900, 3, 59, 50.99),
                 " 10:01p   MON 30 JUL  0   03:59   $  50.99 "},
        LineCase{"OneInTheMorning", fieldsOf(1, 10, "TUE", 9, "AUG", 1989, 0, 1, 0.21),
                 " 01:10a   TUE 09 AUG 89   00:01   $   0.21 "}),
    CaseName());

// Values beyond the usual ranges widen the row rather than being cut.
TEST(BrowserRowWide, LargeValuesLengthenTheLine) {
    // The year 2100 less 2000 is 100, and the year, the hours and the dollars each take one
    // character more: 46 in all.
    EXPECT_EQ(browserRow(fieldsOf(13, 7, "MON", 7, "JAN", 2100, 100, 30, 12345.67)),
              " 01:07p   MON 07 JAN 100   100:30   $12345.67 ");
}

// A log entry's row costs its charge rounded to whole cents, and shows
// three letters of each name, as the browser's table holds them.
TEST(BrowserRowOfALogEntry, TakesTheChargeInCentsAndThreeLettersOfEachName) {
    EXPECT_EQ(browserRow(logEntryOf({})), " 02:05p   FRI 03 JAN 92   01:30   $  19.20 ");
    // 1 minute at 12.80 an hour: 0.21333 dollars.
    EXPECT_EQ(browserRow(logEntryOf({.hoursOnLine = 0, .minutesOnLine = 1})),
              " 02:05p   FRI 03 JAN 92   00:01   $   0.21 ");
    // Whole names give the same row as the short ones, as only their first three letters are
    // taken.
    EXPECT_EQ(browserRow(logEntryOf({.weekday = "FRIDAY", .month = "JANUARY"})),
              " 02:05p   FRI 03 JAN 92   01:30   $  19.20 ");
}

}  // namespace

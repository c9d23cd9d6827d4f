/*
 * Pins the CSV format from both sides: the exact text exported, the entries read back from it, and
 * the line number and message for each refused text. The format is picked by the name "csv" handed
 * to the shared helpers. Header lines are spelled out here instead of being built from csvColumns,
 * so a renamed or moved column fails these tests.
 */
#include "cli/csv_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/format_cases.h"

namespace {

TEST(LogExport, Csv) {
    EXPECT_EQ(exported("csv", exampleExports),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,14:05,FRI,1,30,12.50,0.30,19.20\r\n"
              "2026-12-20,23:50,SUN,1,30,12.50,0.30,19.20\r\n"
              "2026-12-31,23:00,THU,1,75,12.50,0.30,28.80\r\n"
              "2024-02-28,23:59,MON,99,99,0.125,0.00,12.62\r\n");
    // A name typed by hand into the log is quoted as RFC 4180 asks.
    EXPECT_EQ(exported("csv", {{entryAt("a\"b", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\"a\"\"b\",0,5,12.50,0.30,1.07\r\n");
    // A comma calls for the quotes but is not doubled. The rate 1e-3 must come out as 0.001, since
    // the import refuses an exponent, and -21 cents must keep its sign although the whole part is
    // zero.
    EXPECT_EQ(exported("csv", {{entryAt("A,B", "JAN", 1992, 3, 1, 2, 0, 5, -2, 1e-3), 1, -21}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\"A,B\",0,5,-2.00,0.001,-0.21\r\n");
    // Bytes past ASCII as the screen shows them, code page 437 (0xe9 is Θ,
    // 0xff a no-break space), in UTF-8; control characters as they are.
    EXPECT_EQ(exported("csv", {{entryAt("\xe9T\xff", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\u0398T\u00a0,0,5,12.50,0.30,1.07\r\n");
    // The two sides of putCsvField's limit: 0x7f is the last byte put as it is, 0x80 the first to
    // be turned into UTF-8.
    EXPECT_EQ(exported("csv", {{entryAt("\x01\x7f\x80", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\x01\x7f\u00c7,0,5,12.50,0.30,1.07\r\n");
}

// What the CSV export writes reads back as the same entries, bit for bit.
TEST(ExportCsv, ReadsTheExportBack) {
    const std::vector<LogEntry> entries = exportedEntries();
    Reading r = reading("csv", exportOf("csv", entries));
    // An assertion that stops the test, as the lines say nothing of the format if the reading
    // failed.
    ASSERT_TRUE(r.read) << r.problem.at << ": " << r.problem.what;
    EXPECT_EQ(r.lines, linesOf(entries));
    // The header alone is an empty log; a spreadsheet's LF line ends, byte
    // order mark and quoted fields read the same.
    r = reading("csv", "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n");
    // readCsv asks for a header, not for an entry.
    EXPECT_TRUE(r.read);
    EXPECT_TRUE(r.lines.empty());
    // The quoted "date" right behind the mark reads only if the mark is taken off before the line
    // is split; the second line end at the close makes a blank line, which is skipped.
    r = reading("csv",
                "\xef\xbb\xbf\"date\",time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\n"
                "\"1992-01-03\",14:05,\"FRI\",1,\"30\",12.50,0.30,19.20\n\n");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_EQ(r.lines, std::vector<std::string>{logLineOf({})});
}

TEST(ExportCsv, NamesTheLineAndFieldAtFault) {
    const std::string header = "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n";
    // Some texts are shaped to reach one check and no earlier one. "12,50" is quoted to stay one
    // field, so that it fails as a rate and not by the field count. In the last case each field
    // passes alone: 99 hours 30 minutes at 100000000.00 comes to more than 9.9 thousand million,
    // which in cents is far past the std::int32_t that putCsvEntry takes.
    const Refusal cases[] = {
        {"", 0, "empty, not even the header of marlek's CSV export"},
        {"date,time\r\n", 1, "not the header of marlek's CSV export (date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost)"},
        {header + "1992-01-03,14:05,FRI,1,30,12.50,0.30\r\n", 2, "7 fields where the export has 8"},
        {header + "1992-01-03,14:05,\"FRI,1,30,12.50,0.30,19.20\r\n", 2, "a quote out of place"},
        {header + "1992-01-03,14:05,\"FR\"I,1,30,12.50,0.30,19.20\r\n", 2, "a quote out of place"},
        {header + " \r\n", 2, "1 field where the export has 8"},
        {header + "1992-01-03,14:05,FRI,1,30,12.50,0.30,19.20\r\n03/01/1992,14:05,FRI,1,30,12.50,0.30,19.20\r\n", 3, "not a date (YYYY-MM-DD) in the date field: '03/01/1992'"},
        {header + "1991-02-29,14:05,FRI,1,30,12.50,0.30,19.20\r\n", 2, "a date the calendar lacks in the date field: '1991-02-29'"},
        {header + "0001-01-01,14:05,FRI,1,30,12.50,0.30,19.20\r\n", 2, "a year before 1900 in the date field: '0001-01-01'"},
        {header + "1992-01-03,24:00,FRI,1,30,12.50,0.30,19.20\r\n", 2, "not a time of day (HH:MM) in the time field: '24:00'"},
        {header + "1992-01-03,14:05,FRIDAY,1,30,12.50,0.30,19.20\r\n", 2, "not a name of three characters in the weekday field: 'FRIDAY'"},
        {header + "1992-01-03,14:05,\u20acRI,1,30,12.50,0.30,19.20\r\n", 2, "not a name of three characters in the weekday field: '\u20acRI'"},
        {header + "1992-01-03,14:05,FRI,100,30,12.50,0.30,19.20\r\n", 2, "not 0 to 99 in the hours field: '100'"},
        {header + "1992-01-03,14:05,FRI,1,-3,12.50,0.30,19.20\r\n", 2, "not 0 to 99 in the minutes field: '-3'"},
        {header + "1992-01-03,14:05,FRI,1,30,\"12,50\",0.30,19.20\r\n", 2, "not a rate in the hourly_rate field: '12,50'"},
        {header + "1992-01-03,14:05,FRI,1,30,12.50,inf,19.20\r\n", 2, "not a rate in the surcharge_rate field: 'inf'"},
        {header + "1992-01-03,14:05,FRI,1,30,12.50,3e-1,19.20\r\n", 2, "not a rate in the surcharge_rate field: '3e-1'"},
        {header + "1992-01-03,14:05,FRI,1,30,12.50,0.30,$19.20\r\n", 2, "not an amount in the cost field: '$19.20'"},
        {header + "1992-01-03,14:05,FRI,99,30,100000000.00,0.30,0.00\r\n", 2, "a cost beyond what an entry can cost"},
    };
    expectRefusals("csv", cases);
}

}  // namespace

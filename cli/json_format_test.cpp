#include "cli/json_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/format_cases.h"

namespace {

TEST(LogExport, Json) {
    EXPECT_EQ(exported("json", {}), "[]\n");
    EXPECT_EQ(exported("json", {exampleExports[0], exampleExports[3]}),
              "[\n"
              "  {\"start\": \"1992-01-03T14:05\", \"weekday\": \"FRI\", \"minutes\": 90, \"hourly_rate\": 12.5, "
              "\"surcharge_rate\": 0.3, \"cost\": 19.20},\n"
              "  {\"start\": \"2024-02-28T23:59\", \"weekday\": \"MON\", \"minutes\": 6039, \"hourly_rate\": 0.125, "
              "\"surcharge_rate\": 0, \"cost\": 12.62}\n"
              "]\n");
    std::string odd = exported("json", {{entryAt("\"\\\x01", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}});
    EXPECT_NE(odd.find("\"weekday\": \"\\\"\\\\\\u0001\""), std::string::npos) << odd;
    // Past ASCII as on screen, code page 437 in UTF-8 (0xb0 is a light shade).
    odd = exported("json", {{entryAt("\xe9\x7f\xb0", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}});
    EXPECT_NE(odd.find("\"weekday\": \"\u0398\\u007f\u2591\""), std::string::npos) << odd;
}

// The JSON export reads back as the same entries, but for a time on line
// written as its minutes: 1:75 comes back as 2:15, which costs the same.
// Nested arrays in a field of a script's own read up to the deepest level
// taken.
TEST(ExportJson, ReadsTheExportBack) {
    std::vector<LogEntry> entries = exportedEntries();
    // 99:99 is 6039 minutes, more than any way in takes (99:59).
    entries[3].minutesOnLine = 59;
    const std::string exported = exportOf("json", entries);
    entries[2].hoursOnLine = 2;
    entries[2].minutesOnLine = 15;
    Reading r = reading("json", exported);
    ASSERT_TRUE(r.read) << r.problem.at << ": " << r.problem.what;
    EXPECT_EQ(r.lines, linesOf(entries));
    r = reading("json", exportOf("json", {}));
    EXPECT_TRUE(r.read);
    EXPECT_TRUE(r.lines.empty());
    // Without the cost, which the log does not keep, and with fields of a
    // script's own.
    r = reading("json",
                "[{\"note\": " + nested(30) + ", \"surcharge_rate\": 0.3, \"hourly_rate\": 12.5, \"minutes\": 90, \"weekday\": \"FRI\", \"start\": \"1992-01-03T14:05\"}]");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_EQ(r.lines, std::vector<std::string>{logLineOf({})});
}

TEST(ExportJson, NamesTheElementAndFieldAtFault) {
    const std::string good = "{\"start\": \"1992-01-03T14:05\", \"weekday\": \"FRI\", \"minutes\": 90, \"hourly_rate\": 12.5, \"surcharge_rate\": 0.3, \"cost\": 19.20}";
    auto with = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const Refusal cases[] = {
        {"[" + good + ",\n  " + with(good, "\"weekday\": \"FRI\", ", "") + "]", 2, "no weekday field"},
        {"[" + with(good, "1992-01-03T14:05", "1992-01-03 14:05") + "]", 1, "not a date and time (YYYY-MM-DDTHH:MM) in the start field: '1992-01-03 14:05'"},
        {"[" + with(good, "1992-01-03T14:05", "1992-02-30T14:05") + "]", 1, "a date the calendar lacks in the start field: '1992-02-30T14:05'"},
        {"[" + with(good, "\"FRI\"", "\"FR\"") + "]", 1, "not a name of three characters in the weekday field: 'FR'"},
        {"[" + with(good, "\"FRI\"", "5") + "]", 1, "not a string in the weekday field"},
        // 99:59 at most, as add takes it: 6000 would be 99:60.
        {"[" + with(good, "90", "6000") + "]", 1, "not a whole number from 0 to 5999 in the minutes field"},
        {"[" + with(good, "90", "6039") + "]", 1, "not a whole number from 0 to 5999 in the minutes field"},
        {"[" + with(good, "90", "-1") + "]", 1, "not a whole number from 0 to 5999 in the minutes field"},
        {"[" + with(good, "90", "1.5") + "]", 1, "not a whole number from 0 to 5999 in the minutes field"},
        {"[" + with(good, "1992-01-03T14:05", "1899-12-31T14:05") + "]", 1, "a year before 1900 in the start field: '1899-12-31T14:05'"},
        {"[" + with(good, "\"cost\": 19.20", "\"cost\": 19.20, \"note\": " + nested(31)) + "]", 1, "not JSON Marlek reads: arrays and objects nested too deep (more than 32 levels)"},
        {"[" + with(good, "12.5", "\"12.5\"") + "]", 1, "not a number in the hourly_rate field"},
        {"[" + with(good, "12.5", "1e999") + "]", 1, "not JSON: a number that does not read"},
        {"[" + with(good, "12.5", "1e300") + "]", 1, "a cost beyond what an entry can cost"},
        {"[" + with(good, "19.20", "19.") + "]", 1, "not JSON: a number that does not read"},
        {"[" + good + "," + good + ",]", 3, "not JSON: a comma, colon or bracket missing or astray"},
        {"[" + with(good, "\"minutes\": 90", "\"minutes\": 90, \"minutes\": 90") + "]", 1, "the minutes field twice"},
    };
    expectRefusals("json", cases);
}

// The readers take no padding for granted: an input without room after it
// is read the same.
TEST(ExportJson, ReadsAnInputWithoutRoomAfterIt) {
    std::vector<LogEntry> entries = exportedEntries();
    entries[3].minutesOnLine = 59;
    std::string input = exportOf("json", entries);
    input.shrink_to_fit();
    ImportedEntries result;
    ImportProblem problem;
    EXPECT_TRUE(readJson(input, RateSettings{}, result, problem)) << problem.what;
    EXPECT_EQ(result.entries.size(), entries.size());
}

}  // namespace

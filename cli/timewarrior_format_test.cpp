#include "cli/timewarrior_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "testing/format_cases.h"

namespace {

// Local time is Central European, with summer time, from a rule that
// needs no zone files.
class TimeZoneTest : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        hadZone = old != nullptr;
        if (hadZone) oldZone = old;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (hadZone)
            setenv("TZ", oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool hadZone = false;
    std::string oldZone;
};

using Timewarrior = TimeZoneTest;

// timewarrior's own export: UTC to local time, the tags and ids left, the
// interval still open skipped and named.
TEST_F(Timewarrior, ReadsTheExport) {
    Reading r = reading("timewarrior",
                        "[\n"
                        "{\"id\":3,\"start\":\"20261220T211500Z\",\"end\":\"20261220T224500Z\",\"tags\":[\"online\"]},\n"
                        "{\"id\":2,\"start\":\"20261221T080045Z\",\"end\":\"20261221T082115Z\"},\n"
                        "{\"id\":1,\"start\":\"20261222T090000Z\",\"tags\":[\"work\"]}\n"
                        "]\n");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_EQ(r.lines, (std::vector<std::string>{
                           lineAt({.weekday = "SUN", .day = 20, .month = "DEC", .year = 2026, .hour = 22, .minute = 15, .hoursOnLine = 1, .minutesOnLine = 30}),
                           // 20 minutes 30 seconds, stamped at 09:00 (its seconds dropped).
                           lineAt({.weekday = "MON", .day = 21, .month = "DEC", .year = 2026, .hour = 9, .minute = 0, .hoursOnLine = 0, .minutesOnLine = 21}),
                       }));
    EXPECT_EQ(r.stillOpen, std::vector<long>{3});
}

TEST_F(Timewarrior, LocalTimeOfTheStart) {
    struct Case {
        const char* start;
        const char* end;
        ExampleEntry expected;
    } cases[] = {
        // New Year's Eve in UTC is New Year's Day here.
        {"20261231T233000Z", "20270101T001000Z", {.weekday = "FRI", .day = 1, .month = "JAN", .year = 2027, .hour = 0, .minute = 30, .hoursOnLine = 0, .minutesOnLine = 40}},
        // Across the change to summer time: 01:30 to 03:30 on the clock is one hour.
        {"20260329T003000Z", "20260329T013000Z", {.weekday = "SUN", .day = 29, .month = "MAR", .year = 2026, .hour = 1, .minute = 30, .hoursOnLine = 1, .minutesOnLine = 0}},
        // In summer two hours ahead of UTC.
        {"20260701T220000Z", "20260702T000000Z", {.weekday = "THU", .day = 2, .month = "JUL", .year = 2026, .hour = 0, .minute = 0, .hoursOnLine = 2, .minutesOnLine = 0}},
        // A leap day.
        {"20240229T120000Z", "20240301T115929Z", {.weekday = "THU", .day = 29, .month = "FEB", .year = 2024, .hour = 13, .minute = 0, .hoursOnLine = 23, .minutesOnLine = 59}},
    };
    for (const Case& c : cases) {
        Reading r = reading("timewarrior",
                            std::string("[{\"start\":\"") + c.start + "\",\"end\":\"" + c.end + "\"}]");
        ASSERT_TRUE(r.read) << c.start << ": " << r.problem.what;
        EXPECT_EQ(r.lines, std::vector<std::string>{lineAt(c.expected)}) << c.start;
    }
}

// Fields in any order, fields of timewarrior's that Marlek leaves, and an
// empty database.
TEST_F(Timewarrior, TakesAnyOrderOfFields) {
    Reading r = reading("timewarrior",
                        "[{\"annotation\":\"a \\\"b\\\"\",\"end\":\"20261220T224500Z\",\"tags\":[],\"start\":\"20261220T211500Z\",\"id\":1,\"x\":{\"y\":[null,true,1.5e3]}}]");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_EQ(r.lines.size(), 1u);
    r = reading("timewarrior", "[\n]\n");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_TRUE(r.lines.empty());
}

TEST_F(Timewarrior, NamesTheElementAtFault) {
    const std::string good = "{\"start\":\"20261220T211500Z\",\"end\":\"20261220T224500Z\"}";
    const Refusal cases[] = {
        {"", 0, "no JSON at all"},
        {"{}", 0, "not a JSON array"},
        {"[", 0, "not JSON: an array or object not closed"},
        {"[] []", 0, "more after the JSON array"},
        {"[" + good + ",1]", 2, "not an object"},
        {"[" + good + " " + good + "]", 2, "not JSON: a comma, colon or bracket missing or astray"},
        {"[" + good + ",{\"end\":\"20261220T224500Z\"}]", 2, "no start field"},
        {"[{\"start\":20261220,\"end\":\"20261220T224500Z\"}]", 1, "not a string in the start field"},
        {"[{\"start\":\"2026-12-20T21:15\",\"end\":\"20261220T224500Z\"}]", 1, "not a UTC time (YYYYMMDDTHHMMSSZ) in the start field: '2026-12-20T21:15'"},
        {"[{\"start\":\"20260230T211500Z\",\"end\":\"20260302T224500Z\"}]", 1, "a date the calendar lacks in the start field: '20260230T211500Z'"},
        {"[{\"start\":\"20261220T211500Z\",\"end\":\"20261220T246000Z\"}]", 1, "not a UTC time (YYYYMMDDTHHMMSSZ) in the end field: '20261220T246000Z'"},
        {"[{\"start\":\"20261220T211500Z\",\"end\":\"20261220T201500Z\"}]", 1, "an end before its start"},
        {"[{\"start\":\"20261201T000000Z\",\"end\":\"20261205T040000Z\"}]", 1, "an interval of 100 hours or more"},
        {"[{\"start\":\"20261220T211500Z\",\"start\":\"20261220T211500Z\"}]", 1, "the start field twice"},
        // A fault in a field Marlek does not use is a fault all the same.
        {"[{\"start\":\"20261220T211500Z\",\"end\":\"20261220T224500Z\",\"tags\":[tru]}]", 1, "not JSON: a word that is not true, false or null"},
        {"[{\"start\":\"20261220T211500Z\",\"tags\":[\"\\x\"]}]", 1, "not JSON: a string that does not read"},
        {"[\"\xff\"]", 0, "not JSON: text that is not UTF-8"},
        // The year is the local one's: 1900 begins an hour earlier here than in UTC.
        {"[{\"start\":\"18991231T233000Z\",\"end\":\"19000101T000000Z\"},{\"start\":\"18991231T225959Z\",\"end\":\"18991231T230000Z\"}]", 2, "a local time before the year 1900 in the start field: '18991231T225959Z'"},
        // Nested deeper than any export needs, from just past the deepest
        // level taken (the array 1, the element 2, its tags 3) to far past
        // the stack: named, never a crash.
        {"[" + good + ",{\"tags\":" + nested(31) + "," + good.substr(1) + "]", 2, "not JSON Marlek reads: arrays and objects nested too deep (more than 32 levels)"},
        {"[{\"tags\":[{\"a\":" + nested(29) + "}]," + good.substr(1) + "]", 1, "not JSON Marlek reads: arrays and objects nested too deep (more than 32 levels)"},
        {"[{\"x\":" + nested(200000) + "}]", 1, "not JSON Marlek reads: arrays and objects nested too deep (more than 32 levels)"},
    };
    expectRefusals("timewarrior", cases);
}

// An interval of twelve minutes every 97 minutes for two years from the
// start of 2025 (UTC), as `timew export` writes them, one a line; every
// open'th still open.
std::string timewarriorIntervals(int open = 0) {
    std::string json = "[\n";
    const std::time_t first = 1735689600;  // 2025-01-01 00:00 UTC
    const int count = 2 * 365 * 24 * 60 / 97;
    for (int i = 0; i < count; ++i) {
        const std::time_t start = first + i * 97 * 60L, end = start + 12 * 60;
        char from[20], to[20];
        std::tm parts;
        std::strftime(from, sizeof from, "%Y%m%dT%H%M%SZ", gmtime_r(&start, &parts));
        std::strftime(to, sizeof to, "%Y%m%dT%H%M%SZ", gmtime_r(&end, &parts));
        json += "{\"id\":" + std::to_string(count - i) + ",\"start\":\"" + from + "\"";
        if (open == 0 || i % open != open - 1) json += std::string(",\"end\":\"") + to + "\"";
        json += i % 3 == 0 ? ",\"tags\":[\"online\",\"x\"]}" : "}";
        json += i + 1 < count ? ",\n" : "\n";
    }
    return json + "]\n";
}

// The stamps are the local times the C library gives, across every change
// of the clocks in two years, in zones north and south, with half hours.
TEST_F(Timewarrior, StampsAreTheLocalTimesOfTheCLibrary) {
    const std::string input = timewarriorIntervals();
    for (const char* rule : {"CET-1CEST,M3.5.0,M10.5.0/3", "AEST-10AEDT,M10.1.0,M4.1.0/3",
                             "NST3:30NDT,M3.2.0,M11.1.0", "<+0530>-5:30", "UTC0"}) {
        setenv("TZ", rule, 1);
        tzset();
        Reading r = reading("timewarrior", input);
        ASSERT_TRUE(r.read) << rule << ": " << r.problem.what;
        ASSERT_EQ(r.lines.size(), static_cast<std::size_t>(2 * 365 * 24 * 60 / 97)) << rule;
        for (std::size_t i = 0; i < r.lines.size(); ++i) {
            const std::time_t start = 1735689600 + static_cast<std::time_t>(i) * 97 * 60;
            std::tm local;
            localtime_r(&start, &local);
            static const char* const weekdays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
            static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
            ASSERT_EQ(r.lines[i], lineAt({.weekday = weekdays[local.tm_wday], .day = local.tm_mday, .month = months[local.tm_mon], .year = local.tm_year + 1900, .hour = local.tm_hour, .minute = local.tm_min, .hoursOnLine = 0, .minutesOnLine = 12}))
                << rule << ", interval " << i;
        }
    }
}

// A long export is read in parts over several cores: the entries, the
// places of the open intervals and the place of a fault are those of the
// same array read whole (on one line, it cannot be cut), and the input is
// as it was.
TEST_F(Timewarrior, ALongExportReadInPartsReadsAsOne) {
    const std::string lines = timewarriorIntervals(1000);
    std::string oneLine = lines;
    for (char& c : oneLine)
        if (c == '\n') c = ' ';
    std::string input = lines;
    ImportedEntries parts, whole;
    ImportProblem problem;
    ASSERT_TRUE(readTimewarrior(input, testRates(), parts, problem)) << problem.what;
    EXPECT_EQ(input, lines);
    ASSERT_TRUE(readTimewarrior(oneLine, testRates(), whole, problem)) << problem.what;
    EXPECT_EQ(parts.stillOpen, whole.stillOpen);
    EXPECT_EQ(parts.startMinutes, whole.startMinutes);
    ASSERT_EQ(parts.startMinutes.size(), parts.entries.size());
    EXPECT_EQ(parts.startMinutes[1], 1735689600 / 60 + 97);
    EXPECT_EQ(parts.stillOpen.size(), 10u);
    EXPECT_EQ(parts.stillOpen.front(), 1000);
    ASSERT_EQ(parts.entries.size(), whole.entries.size());
    for (std::size_t i = 0; i < parts.entries.size(); ++i)
        ASSERT_EQ(logLineText(parts.entries[i]), logLineText(whole.entries[i])) << i;

    // A fault far into the array is named at its element.
    std::string faulty = lines;
    const std::size_t at = faulty.find("{\"id\":1234,");
    ASSERT_NE(at, std::string::npos);
    faulty.insert(faulty.find("Z\"", at) + 2, " \"x\"");
    Reading r = reading("timewarrior", faulty);
    EXPECT_FALSE(r.read);
    EXPECT_EQ(r.problem.at, static_cast<long>(2 * 365 * 24 * 60 / 97) - 1234 + 1);
    EXPECT_EQ(r.problem.what, "not JSON: a comma, colon or bracket missing or astray");

    // Elements spread over lines, a comma and a brace starting lines within
    // them: a part cut there does not read, and the array is read whole.
    std::string spread = lines;
    for (std::size_t from = 0; (from = spread.find(",\"tags\":[\"online\",\"x\"]", from)) != std::string::npos;)
        spread.replace(from, 22, ",\"tags\":[\n{\"a\":1},\n{\"b\":[2,\n3]}]");
    ImportedEntries spreadRead;
    ASSERT_TRUE(readTimewarrior(spread, testRates(), spreadRead, problem)) << problem.what;
    EXPECT_EQ(spreadRead.entries.size(), parts.entries.size());
    EXPECT_EQ(spreadRead.stillOpen, parts.stillOpen);
}

}  // namespace

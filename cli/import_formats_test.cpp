#include "cli/import_formats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "cli/export_formats.h"
#include "store/calendar.h"
#include "store/charges.h"
#include "testing/example_log_entries.h"
#include "testing/row_named.h"

namespace {

// Rates that are not the defaults, so that a reader that ignores them shows.
RateSettings testRates() {
    RateSettings rates;
    rates.hourlyRate = 9.99;
    rates.surchargeRate = 0.05;
    return rates;
}

// The entries read, as the log lines they make, or the problem.
struct Reading {
    bool read = false;
    std::vector<std::string> lines;
    std::vector<long> stillOpen;
    ImportProblem problem;
};

Reading reading(ImportFormat format, std::string input) {
    ImportedEntries result;
    Reading r;
    r.read = readImport(format, input, testRates(), result, r.problem);
    for (const LogEntry& entry : result.entries) r.lines.push_back(logLineText(entry));
    r.stillOpen = result.stillOpen;
    return r;
}

std::string lineAt(ExampleEntry e) {
    e.hourlyRate = 9.99;
    e.surchargeRate = 0.05;
    return logLineOf(e);
}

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
    Reading r = reading(ImportFormat::timewarrior,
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
        Reading r = reading(ImportFormat::timewarrior,
                            std::string("[{\"start\":\"") + c.start + "\",\"end\":\"" + c.end + "\"}]");
        ASSERT_TRUE(r.read) << c.start << ": " << r.problem.what;
        EXPECT_EQ(r.lines, std::vector<std::string>{lineAt(c.expected)}) << c.start;
    }
}

// Fields in any order, fields of timewarrior's that Marlek leaves, and an
// empty database.
TEST_F(Timewarrior, TakesAnyOrderOfFields) {
    Reading r = reading(ImportFormat::timewarrior,
                        "[{\"annotation\":\"a \\\"b\\\"\",\"end\":\"20261220T224500Z\",\"tags\":[],\"start\":\"20261220T211500Z\",\"id\":1,\"x\":{\"y\":[null,true,1.5e3]}}]");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_EQ(r.lines.size(), 1u);
    r = reading(ImportFormat::timewarrior, "[\n]\n");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_TRUE(r.lines.empty());
}

// count arrays, one in the other.
std::string nested(int count) { return std::string(count, '[') + std::string(count, ']'); }

TEST_F(Timewarrior, NamesTheElementAtFault) {
    const std::string good = "{\"start\":\"20261220T211500Z\",\"end\":\"20261220T224500Z\"}";
    struct Case {
        std::string input;
        long at;
        const char* what;
    } cases[] = {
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
    for (const Case& c : cases) {
        Reading r = reading(ImportFormat::timewarrior, c.input);
        EXPECT_FALSE(r.read) << c.input;
        EXPECT_EQ(r.problem.at, c.at) << c.input;
        EXPECT_EQ(r.problem.what, c.what) << c.input;
    }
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
        Reading r = reading(ImportFormat::timewarrior, input);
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
    Reading r = reading(ImportFormat::timewarrior, faulty);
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

// Half a minute rounds up; the log holds at most 99 hours 59 minutes.
TEST(IntervalMinutes, RoundsToTheNearestMinute) {
    struct Case {
        long long seconds;
        int minutes;  // -1: refused
    } cases[] = {
        {0, 0}, {29, 0}, {30, 1}, {89, 1}, {90, 2}, {5400, 90},
        {359969, 5999}, {359970, -1}, {360000, -1}, {-1, -1},
    };
    for (const Case& c : cases) {
        int minutes = -1;
        const char* problem = intervalMinutes(c.seconds, minutes);
        if (c.minutes < 0) {
            EXPECT_NE(problem, nullptr) << c.seconds;
        } else {
            EXPECT_EQ(problem, nullptr) << c.seconds;
            EXPECT_EQ(minutes, c.minutes) << c.seconds;
        }
    }
}

// Every form of an i or o line that hledger reads, with comments, blank
// lines and CR LF between them.
TEST(Timeclock, ReadsWhatHledgerReads) {
    Reading r = reading(ImportFormat::timeclock,
                        "\xef\xbb\xbf; a comment\r\n"
                        "# another\n"
                        "* and another\n"
                        "   ; indented\n"
                        "\n"
                        "  \t\n"
                        "i 2026/12/20 21:15:00 online:service  SUN 1:30\r\n"
                        "o 2026/12/20 22:45:00\r\n"
                        "i\t2026-1-2\t09:15\n"
                        "o 2026-01-02 10:45 some:account  and words\n"
                        "i 2026.03.04 23:30:40+0100 acc\n"
                        "o 2026.03.05 01:15:10-0500\n");
    ASSERT_TRUE(r.read) << r.problem.at << ": " << r.problem.what;
    EXPECT_EQ(r.lines, (std::vector<std::string>{
                           lineAt({.weekday = "SUN", .day = 20, .month = "DEC", .year = 2026, .hour = 21, .minute = 15, .hoursOnLine = 1, .minutesOnLine = 30}),
                           lineAt({.weekday = "FRI", .day = 2, .month = "JAN", .year = 2026, .hour = 9, .minute = 15, .hoursOnLine = 1, .minutesOnLine = 30}),
                           // Past midnight, one entry stamped at its start; 1:44:30 rounds up.
                           lineAt({.weekday = "WED", .day = 4, .month = "MAR", .year = 2026, .hour = 23, .minute = 30, .hoursOnLine = 1, .minutesOnLine = 45}),
                       }));
    EXPECT_TRUE(r.stillOpen.empty());
}

// An i without its o: the last one of the file, or one followed by another i.
TEST(Timeclock, SkipsAnIWithoutItsO) {
    Reading r = reading(ImportFormat::timeclock,
                        "i 2026/12/20 21:15 a\n"
                        "i 2026/12/20 21:30 b\n"
                        "o 2026/12/20 22:00\n"
                        "; between\n"
                        "i 2026/12/21 09:00 c\n");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_EQ(r.lines, (std::vector<std::string>{lineAt(
                           {.weekday = "SUN", .day = 20, .month = "DEC", .year = 2026, .hour = 21, .minute = 30, .hoursOnLine = 0, .minutesOnLine = 30})}));
    EXPECT_EQ(r.stillOpen, (std::vector<long>{1, 5}));
    r = reading(ImportFormat::timeclock, "");
    EXPECT_TRUE(r.read);
    EXPECT_TRUE(r.lines.empty());
}

TEST(Timeclock, NamesTheLineAtFault) {
    struct Case {
        std::string input;
        long at;
        const char* what;
    } cases[] = {
        {"; fine\no 2026/12/20 22:45\n", 2, "an o without an i before it"},
        {"i 2026/12/20 21:15\no 2026/12/20 22:45\no 2026/12/20 22:50\n", 3, "an o without an i before it"},
        {"b 2026/12/20 21:15 3600\n", 1, "not an i or o line, a comment or a blank line"},
        {"O 2026/12/20 21:15\n", 1, "not an i or o line, a comment or a blank line"},
        {"  i 2026/12/20 21:15\n", 1, "not an i or o line, a comment or a blank line"},
        {"i2026/12/20 21:15\n", 1, "not an i or o line, a comment or a blank line"},
        {"i\n", 1, "not an i or o line, a comment or a blank line"},
        {"i 2026/02/30 21:15\n", 1, "a date the calendar lacks: '2026/02/30'"},
        {"i 2026/13/01 21:15\n", 1, "a date the calendar lacks: '2026/13/01'"},
        {"i 12/20 21:15\n", 1, "a date without its year: '12/20'"},
        {"i 26/12/20 21:15\n", 1, "a year of other than four digits: '26/12/20'"},
        {"i 1899/12/31 21:15\n", 1, "a year before 1900: '1899/12/31'"},
        {"i 2026/12-20 21:15\n", 1, "not a date (YYYY/MM/DD): '2026/12-20'"},
        {"i 2026/12/20\n", 1, "not a time of day (HH:MM or HH:MM:SS): ''"},
        {"i 2026/12/20 9:15\n", 1, "not a time of day (HH:MM or HH:MM:SS): '9:15'"},
        {"i 2026/12/20 21:15:30.5\n", 1, "not a time of day (HH:MM or HH:MM:SS): '21:15:30.5'"},
        {"i 2026/12/20 24:00\n", 1, "not a time of day (HH:MM or HH:MM:SS): '24:00'"},
        {"i 2026/12/20 21:15:60\n", 1, "not a time of day (HH:MM or HH:MM:SS): '21:15:60'"},
        {"i 2026/12/20 21:15acc\n", 1, "not a time of day (HH:MM or HH:MM:SS): '21:15acc'"},
        {"i 2026/12/20 21:15\no 2026/12/20 21:14\n", 2, "an end before its start"},
        {"i 2026/12/01 00:00\no 2026/12/05 04:00\n", 2, "an interval of 100 hours or more"},
    };
    for (const Case& c : cases) {
        Reading r = reading(ImportFormat::timeclock, c.input);
        EXPECT_FALSE(r.read) << c.input;
        EXPECT_EQ(r.problem.at, c.at) << c.input;
        EXPECT_EQ(r.problem.what, c.what) << c.input;
    }
}

// Entries that the export writes in every way it can: odd names, odd rates,
// minutes past 59, the longest time on line.
std::vector<LogEntry> exportedEntries() {
    const ExampleEntry examples[] = {
        {},
        {.weekday = "SUN", .day = 20, .month = "DEC", .year = 2026, .hour = 23, .minute = 50},
        {.weekday = "THU", .day = 31, .month = "DEC", .year = 2026, .hour = 23, .minute = 0, .hoursOnLine = 1, .minutesOnLine = 75},
        {.weekday = "MON", .day = 28, .month = "FEB", .year = 2024, .hour = 23, .minute = 59, .hoursOnLine = 99, .minutesOnLine = 99, .hourlyRate = 0.125, .surchargeRate = 0},
        {.weekday = "A,B", .hour = 1, .minute = 2, .hoursOnLine = 0, .minutesOnLine = 5, .hourlyRate = -2, .surchargeRate = 1e-3},
        {.weekday = "a\"b", .hoursOnLine = 0, .minutesOnLine = 0, .hourlyRate = 9.99, .surchargeRate = 0.0000001},
        {.weekday = "\xe9T\xff", .day = 29, .month = "FEB", .year = 2000, .hour = 0, .minute = 0, .hourlyRate = 123456.789, .surchargeRate = 1.0 / 3},
        {.weekday = "\x01\\ ", .hoursOnLine = 0, .minutesOnLine = 1},
    };
    std::vector<LogEntry> entries;
    for (const ExampleEntry& e : examples) entries.push_back(logEntryOf(e));
    return entries;
}

std::string exportOf(std::string_view format, const std::vector<LogEntry>& entries) {
    const ExportSettings settings = exportSettingsOf(rowNamed(exportFormats, format), "", "");
    TextOutput out{{}, 0, -1};
    putExportStart(out, settings);
    bool first = true;
    for (const LogEntry& entry : entries) {
        putExportEntry(out, settings, entry, monthNumber(entry.monthName), entryCents(entry), first);
        first = false;
    }
    putExportEnd(out, settings, static_cast<long>(entries.size()));
    return std::string(written(out));
}

std::vector<std::string> linesOf(const std::vector<LogEntry>& entries) {
    std::vector<std::string> lines;
    for (const LogEntry& entry : entries) lines.push_back(logLineText(entry));
    return lines;
}

// What the CSV export writes reads back as the same entries, bit for bit.
TEST(ExportCsv, ReadsTheExportBack) {
    const std::vector<LogEntry> entries = exportedEntries();
    Reading r = reading(ImportFormat::csv, exportOf("csv", entries));
    ASSERT_TRUE(r.read) << r.problem.at << ": " << r.problem.what;
    EXPECT_EQ(r.lines, linesOf(entries));
    // The header alone is an empty log; a spreadsheet's LF line ends, byte
    // order mark and quoted fields read the same.
    r = reading(ImportFormat::csv, "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n");
    EXPECT_TRUE(r.read);
    EXPECT_TRUE(r.lines.empty());
    r = reading(ImportFormat::csv,
                "\xef\xbb\xbf\"date\",time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\n"
                "\"1992-01-03\",14:05,\"FRI\",1,\"30\",12.50,0.30,19.20\n\n");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_EQ(r.lines, std::vector<std::string>{logLineOf({})});
}

TEST(ExportCsv, NamesTheLineAndFieldAtFault) {
    const std::string header = "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n";
    struct Case {
        std::string input;
        long at;
        const char* what;
    } cases[] = {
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
    for (const Case& c : cases) {
        Reading r = reading(ImportFormat::csv, c.input);
        EXPECT_FALSE(r.read) << c.input;
        EXPECT_EQ(r.problem.at, c.at) << c.input;
        EXPECT_EQ(r.problem.what, c.what) << c.input;
    }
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
    Reading r = reading(ImportFormat::json, exported);
    ASSERT_TRUE(r.read) << r.problem.at << ": " << r.problem.what;
    EXPECT_EQ(r.lines, linesOf(entries));
    r = reading(ImportFormat::json, exportOf("json", {}));
    EXPECT_TRUE(r.read);
    EXPECT_TRUE(r.lines.empty());
    // Without the cost, which the log does not keep, and with fields of a
    // script's own.
    r = reading(ImportFormat::json,
                "[{\"note\": " + nested(30) + ", \"surcharge_rate\": 0.3, \"hourly_rate\": 12.5, \"minutes\": 90, \"weekday\": \"FRI\", \"start\": \"1992-01-03T14:05\"}]");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_EQ(r.lines, std::vector<std::string>{logLineOf({})});
}

TEST(ExportJson, NamesTheElementAndFieldAtFault) {
    const std::string good = "{\"start\": \"1992-01-03T14:05\", \"weekday\": \"FRI\", \"minutes\": 90, \"hourly_rate\": 12.5, \"surcharge_rate\": 0.3, \"cost\": 19.20}";
    auto with = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        std::string input;
        long at;
        const char* what;
    } cases[] = {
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
    for (const Case& c : cases) {
        Reading r = reading(ImportFormat::json, c.input);
        EXPECT_FALSE(r.read) << c.input;
        EXPECT_EQ(r.problem.at, c.at) << c.input;
        EXPECT_EQ(r.problem.what, c.what) << c.input;
    }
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
    EXPECT_TRUE(readExportJson(input, result, problem)) << problem.what;
    EXPECT_EQ(result.entries.size(), entries.size());
}

}  // namespace

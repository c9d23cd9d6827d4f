#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, Durations) {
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
        int hours = -1, minutes = -1;
        ASSERT_EQ(parseDuration(c.text, hours, minutes), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(hours, c.hours) << c.text;
            EXPECT_EQ(minutes, c.minutes) << c.text;
        }
    }
}

// Dates are checked against the calendar, and the stamp's names come from it.
TEST(CommandLine, StampsAndDates) {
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
        {"2026-12-20 9:15", false, "", ""},       {"2026-12-20T21:15", false, "", ""},
        {"2026-12-20  21:15", false, "", ""},     {"2026-12-20", false, "", ""},
        {"1899-12-31 10:00", false, "", ""},      {"26-12-20 21:15", false, "", ""},
        {"2026-1-20 21:15", false, "", ""},       {"2026-12-20 21:15:59", true, "SUN", "DEC"},
        {"2026-12-20 21:15:60", false, "", ""},   {"2026-12-20 21:15:5", false, "", ""},
        {"2026-12-20 21:15.00", false, "", ""},   {"2026-12-20 21:1500", false, "", ""},
        {"2026-12-20 2:155", false, "", ""},      {"2026-12-20 21:15:+0", false, "", ""},
    };
    for (const Case& c : cases) {
        ClockStamp stamp;
        ASSERT_EQ(parseStamp(c.text, stamp), c.good) << c.text;
        if (!c.good) continue;
        std::string text = c.text;
        EXPECT_EQ(stamp.year, std::stoi(text.substr(0, 4))) << c.text;
        EXPECT_EQ(stamp.day, std::stoi(text.substr(8, 2))) << c.text;
        EXPECT_EQ(stamp.hour, std::stoi(text.substr(11, 2))) << c.text;
        EXPECT_EQ(stamp.minute, std::stoi(text.substr(14, 2))) << c.text;
        EXPECT_EQ(stamp.weekdayName, c.weekday) << c.text;
        EXPECT_EQ(stamp.monthName, c.month) << c.text;
    }
    int year = 0, month = 0, day = 0;
    EXPECT_TRUE(parseDate("2026-12-31", year, month, day));
    EXPECT_EQ(dateNumber(year, month, day), 20261231);
    EXPECT_FALSE(parseDate("2026-12-32", year, month, day));
}

struct LineCase {
    std::vector<std::string_view> arguments;
    const char* error;  // nullptr: parsed
    Command command;
};

TEST(CommandLine, ArgumentLines) {
    const LineCase cases[] = {
        {{}, nullptr, Command::fullScreen},
        {{"-C", "d"}, nullptr, Command::fullScreen},
        {{"--help"}, nullptr, Command::help},
        {{"-h"}, nullptr, Command::help},
        {{"--version"}, nullptr, Command::version},
        {{"--version", "x"}, "--version takes no arguments", Command::fullScreen},
        {{"-C"}, "-C needs a directory", Command::fullScreen},
        {{"bogus"}, "unknown command 'bogus'", Command::fullScreen},
        {{"--bogus"}, "unknown option '--bogus'", Command::fullScreen},
        {{"-x", "add", "5"}, "unknown option '-x'", Command::fullScreen},
        {{"add"}, "add: needs a DURATION", Command::add},
        {{"add", "1:30"}, nullptr, Command::add},
        {{"add", "--help"}, nullptr, Command::add},
        {{"add", "bad", "-h"}, nullptr, Command::add},
        {{"add", "1:30", "2:00"}, "add: unexpected argument '2:00'", Command::add},
        {{"add", "1:60"}, "add: not a duration: '1:60' (H:MM, or whole minutes up to 5999)", Command::add},
        {{"add", "-5"}, "add: unknown option '-5'", Command::add},
        {{"add", "5", "--at"}, "add: --at needs a value", Command::add},
        {{"add", "5", "--at", "2026-02-30 10:00"},
         "add: --at: not a date and time: '2026-02-30 10:00' (\"YYYY-MM-DD HH:MM\")", Command::add},
        {{"add", "--at=2026-12-20 21:15", "45"}, nullptr, Command::add},
        {{"add", "5", "--by", "day"}, "add: unknown option '--by'", Command::add},
        {{"report"}, nullptr, Command::report},
        {{"report", "--by", "week"}, "report: --by: not a period: 'week' (year, month or day)", Command::report},
        {{"report", "--by"}, "report: --by needs a value", Command::report},
        {{"report", "--from", "2026-02-30"}, "report: --from: not a date: '2026-02-30' (YYYY-MM-DD)", Command::report},
        {{"report", "--from", "2026-03-01", "--to", "2026-02-28"}, "report: --from is after --to", Command::report},
        {{"report", "--chart=yes"}, "report: unknown option '--chart=yes'", Command::report},
        {{"report", "month"}, "report: unexpected argument 'month'", Command::report},
        {{"report", "--format", "csv"}, "report: unknown option '--format'", Command::report},
        {{"export"}, "export: needs --format", Command::exportLog},
        {{"export", "--format", "xml"},
         "export: --format: not a format: 'xml' (csv, json, journal or timeclock)", Command::exportLog},
        {{"export", "--format=journal", "--account", "assets:bank", "--against", "income"}, nullptr,
         Command::exportLog},
        {{"export", "--format", "csv", "--account", "a"}, "export: --account is for the journal and timeclock formats",
         Command::exportLog},
        {{"export", "--format", "timeclock", "--against", "a"}, "export: --against is for the journal format",
         Command::exportLog},
        {{"export", "--format", "journal", "--account", "two  blanks"},
         "export: --account: not an account name: 'two  blanks'", Command::exportLog},
        {{"export", "--format", "journal", "--against", ""}, "export: --against: not an account name: ''",
         Command::exportLog},
        {{"export", "--format", "journal", "--account", "(virtual)"},
         "export: --account: not an account name: '(virtual)'", Command::exportLog},
        {{"export", "--chart", "--format", "csv"}, "export: unknown option '--chart'", Command::exportLog},
    };
    for (const LineCase& c : cases) {
        std::string joined;
        for (auto a : c.arguments) joined += std::string(a) + " ";
        CommandLine line;
        std::string error;
        bool parsed = parseCommandLine(c.arguments, line, error);
        EXPECT_EQ(parsed, c.error == nullptr) << joined << ": " << error;
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error) << joined;
        }
        EXPECT_EQ(line.command, c.command) << joined;
    }
}

TEST(CommandLine, ValuesReachTheLine) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parseCommandLine({"-C", "a", "-C", "b", "add", "--at", "2026-12-20 21:15", "0:45"}, line, error));
    EXPECT_EQ(line.directories, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(line.hoursOnLine, 0);
    EXPECT_EQ(line.minutesOnLine, 45);
    EXPECT_TRUE(line.stampGiven);
    EXPECT_EQ(line.stamp.weekdayName, "SUN");

    ASSERT_TRUE(parseCommandLine({"report", "--by=day", "--chart", "--from", "2026-01-01", "--to=2026-12-31"}, line,
                                 error));
    EXPECT_EQ(line.period, ReportPeriod::day);
    EXPECT_TRUE(line.chart);
    EXPECT_EQ(line.range.from, 20260101);
    EXPECT_EQ(line.range.to, 20261231);

    ASSERT_TRUE(parseCommandLine({"export", "--format", "timeclock", "--account", "work:isp"}, line, error));
    EXPECT_EQ(line.format, ExportFormat::timeclock);
    EXPECT_EQ(line.account, "work:isp");
    EXPECT_EQ(line.range.from, earliestDate);
    EXPECT_EQ(line.range.to, latestDate);
}

}  // namespace

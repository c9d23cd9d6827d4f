// `marlek import` end to end: a real timewarrior database exported and
// imported, twice; a timeclock file that hledger reads, imported, with the
// same hours; Marlek's own CSV and JSON exports read back into an empty log;
// faults that add nothing; and an import while another copy records.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "e2e/reliability_logs.h"
#include "testing/example_entries.h"
#include "testing/scratch_directory.h"

namespace {

// Central European time by its rule, which needs no zone files: timew and
// marlek read it alike.
const std::string zone = "TZ=CET-1CEST,M3.5.0,M10.5.0/3";

CommandResult marlekWithInput(const std::string& directory, const std::vector<std::string>& arguments,
                              const std::string& input, const std::vector<std::string>& environment = {}) {
    CommandRun run;
    run.arguments.push_back(marlekBinary());
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.directory = directory;
    run.environment = environment;
    run.input = input;
    return runCommand(run);
}

// timew on a database of the test's own; `yes` answers its question on
// the first run.
CommandResult timew(const std::string& database, const std::vector<std::string>& arguments) {
    CommandRun run;
    run.arguments = {"sh", "-c", "yes | timew \"$@\"", "timew"};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.environment = {"TIMEWARRIORDB=" + database, zone};
    return runCommand(run);
}

std::string lineOf(ExampleEntry e) { return logLineOf(e); }

// The entry's row as the import prints it.
std::string rowOf(const std::string& text) { return "+ " + text + "\n"; }

struct Import : testing::Test {
    TempDir dir;
    std::string path(const std::string& name) const { return dir.path + "/" + name; }
    std::string log() const { return readFileBytes(path("MARLEK.DAT")); }
};

// Intervals tracked by the real timew, in local time: across the change to
// summer time, across the new year with seconds that round up, seconds that
// round down, and one still open. Imported twice, the second time adds
// nothing; every stamp is the local time timew was given.
TEST_F(Import, TimewarriorExportTwice) {
    const std::string database = path("timewarrior");
    for (const std::vector<std::string>& track : std::vector<std::vector<std::string>>{
             {"track", "2020-12-20T21:15", "-", "2020-12-20T22:45", "online"},
             {"track", "2020-12-31T23:30:20", "-", "2021-01-01T00:50:50", "online"},
             {"track", "2021-03-28T01:30", "-", "2021-03-28T03:30"},
             {"track", "2021-06-01T08:00:00", "-", "2021-06-01T08:20:29", "work", "online"},
             {"start", "2022-01-03T09:00", "work"},
         }) {
        CommandResult tracked = timew(database, track);
        ASSERT_EQ(tracked.status, 0) << track[1] << ": " << tracked.out << tracked.err;
    }
    CommandResult exported = timew(database, {"export"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    putFile(path("timew.json"), exported.out);
    writeFileBytes(path("MARLEK.CFG"), "2.5\r\n0.05\r\n\r\n");

    CommandResult first = runMarlek(dir.path, {"import", "--format", "timewarrior", "timew.json"}, {zone});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, rowOf("09:15p   SUN 20 DEC 20   01:30   $   3.83") +
                             rowOf("11:30p   THU 31 DEC 20   01:21   $   3.44") +
                             rowOf("01:30a   SUN 28 MAR 21   01:00   $   2.55") +
                             rowOf("08:00a   TUE 01 JUN 21   00:20   $   0.85") +
                             "4 added, 0 already in the log, 1 skipped (still open)\n");
    EXPECT_EQ(first.err, "marlek: timew.json element 5: an interval still open, skipped\n");
    const std::string expected =
        lineOf({.weekday = "SUN", .day = 20, .month = "DEC", .year = 2020, .hour = 21, .minute = 15, .hoursOnLine = 1, .minutesOnLine = 30, .hourlyRate = 2.5, .surchargeRate = 0.05}) +
        lineOf({.weekday = "THU", .day = 31, .month = "DEC", .year = 2020, .hour = 23, .minute = 30, .hoursOnLine = 1, .minutesOnLine = 21, .hourlyRate = 2.5, .surchargeRate = 0.05}) +
        lineOf({.weekday = "SUN", .day = 28, .month = "MAR", .year = 2021, .hour = 1, .minute = 30, .hoursOnLine = 1, .minutesOnLine = 0, .hourlyRate = 2.5, .surchargeRate = 0.05}) +
        lineOf({.weekday = "TUE", .day = 1, .month = "JUN", .year = 2021, .hour = 8, .minute = 0, .hoursOnLine = 0, .minutesOnLine = 20, .hourlyRate = 2.5, .surchargeRate = 0.05});
    EXPECT_EQ(log(), expected);

    // The same export again, from standard input this time.
    CommandResult second = marlekWithInput(dir.path, {"import", "--format", "timewarrior"}, exported.out, {zone});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "0 added, 4 already in the log, 1 skipped (still open)\n");
    EXPECT_EQ(second.err, "marlek: standard input element 5: an interval still open, skipped\n");
    EXPECT_EQ(log(), expected);
    EXPECT_FALSE(fileExists(path("SORTFILE.DAT")));
}

// A dry run prints what an import would add and writes nothing.
TEST_F(Import, DryRunWritesNothing) {
    const std::string before = lineOf({});
    writeFileBytes(path("MARLEK.DAT"), before);
    const std::string file =
        "[\n{\"id\":2,\"start\":\"19920103T130500Z\",\"end\":\"19920103T143500Z\"},\n"
        "{\"id\":1,\"start\":\"19920104T090000Z\",\"end\":\"19920104T090500Z\"}\n]\n";
    putFile(path("timew.json"), file);
    CommandResult dry = runMarlek(dir.path, {"import", "--format=timewarrior", "--dry-run", "timew.json"}, {zone});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, rowOf("10:00a   SAT 04 JAN 92   00:05   $   1.07") + "1 added, 1 already in the log\n");
    EXPECT_EQ(log(), before);
    EXPECT_FALSE(fileExists(path("MARLEK.LCK")));  // no lock taken, none made
    CommandResult real = runMarlek(dir.path, {"import", "--format=timewarrior", "timew.json"}, {zone});
    EXPECT_EQ(real.out, dry.out);
    EXPECT_EQ(log(), before + lineOf({.weekday = "SAT", .day = 4, .hour = 10, .minute = 0, .hoursOnLine = 0, .minutesOnLine = 5}));
}

// hledger's total of a timeclock file, in hours as it prints them.
std::string hledgerTotal(const std::string& file) {
    CommandRun run;
    run.arguments = {"hledger", "-f", file, "balance", "-O", "csv"};
    CommandResult result = runCommand(run);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::size_t at = result.out.find("\"total\",\"");
    if (at == std::string::npos) return "no total in: " + result.out;
    const std::size_t from = at + 9;
    return result.out.substr(from, result.out.find('"', from) - from);
}

// The report's total time on line as hours with two decimals.
std::string reportedHours(const std::string& directory) {
    CommandResult report = runMarlek(directory, {"report", "--by", "year"});
    EXPECT_EQ(report.status, 0) << report.err;
    std::istringstream lines(report.out);
    std::string line, label, entries, time;
    while (std::getline(lines, line))
        if (line.rfind("total", 0) == 0) std::istringstream(line) >> label >> entries >> time;
    const long minutes = std::stol(time.substr(0, time.find(':'))) * 60 + std::stol(time.substr(time.find(':') + 1));
    char hours[32];
    std::snprintf(hours, sizeof hours, "%ld.%02ldh", minutes / 60, minutes % 60 * 100 / 60);
    return hours;
}

// A timeclock file in every form hledger reads: comments, blank lines,
// dates with '/', '-' and '.', seconds or none, an account and description
// or neither, a session past midnight and past a month's end. Whole minutes
// in threes, so that hledger's hundredths of an hour are exact; the hours
// hledger gives are the import's.
TEST_F(Import, TimeclockHoursAgreeWithHledger) {
    const std::string file =
        "; the sessions of one winter\n"
        "i 2020/12/20 21:15:00 online:service  evening\n"
        "o 2020/12/20 22:45:00\n"
        "\n"
        "# past midnight and the year's end\n"
        "i 2020-12-31 23:30 online:service\n"
        "o 2021-01-01 00:51\n"
        "* morning\n"
        "i 2021.01.02 08:00:00 other:account  and words\r\n"
        "o 2021.01.02 08:21:00\r\n"
        "i 2021/02/28 23:57\n"
        "o 2021/03/01 02:00\n";
    putFile(path("work.timeclock"), file);
    const std::string hledger = hledgerTotal(path("work.timeclock"));
    CommandResult imported = runMarlek(dir.path, {"import", "--format", "timeclock", "work.timeclock"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out.substr(imported.out.rfind('+')), "+ 11:57p   SUN 28 FEB 21   02:03   $  26.24\n4 added, 0 already in the log\n");
    EXPECT_EQ(reportedHours(dir.path), hledger);
    EXPECT_EQ(hledger, "5.25h");
    // Imported again: nothing more.
    imported = runMarlek(dir.path, {"import", "--format", "timeclock", "work.timeclock"});
    EXPECT_EQ(imported.out, "0 added, 4 already in the log\n");
    EXPECT_EQ(reportedHours(dir.path), hledger);
}

TEST_F(Import, TimeclockSkipsAnIWithoutItsO) {
    putFile(path("work.timeclock"), "i 2020/12/20 21:15:00 online:service\no 2020/12/20 22:45:00\ni 2020/12/21 09:00:00 online:service\n");
    CommandResult imported = runMarlek(dir.path, {"import", "--format", "timeclock", "work.timeclock"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, rowOf("09:15p   SUN 20 DEC 20   01:30   $  19.20") + "1 added, 0 already in the log, 1 skipped (still open)\n");
    EXPECT_EQ(imported.err, "marlek: work.timeclock line 3: an i without its o, skipped\n");
}

// An interval that a file gives twice is added once, and the count line
// says so: the copy is repeated in the file, not already in the log. Once
// the log holds it, the first copy is the one already there.
TEST_F(Import, AnIntervalRepeatedInTheFileIsCountedSo) {
    const std::string interval = "{\"start\":\"20201220T201500Z\",\"end\":\"20201220T214500Z\"}";
    const std::string other = "{\"start\":\"20201221T080000Z\",\"end\":\"20201221T081000Z\"}";
    putFile(path("timew.json"), "[\n" + interval + ",\n" + interval + "\n]\n");
    CommandResult first = runMarlek(dir.path, {"import", "--format", "timewarrior", "timew.json"}, {zone});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, rowOf("09:15p   SUN 20 DEC 20   01:30   $  19.20") + "1 added, 1 repeated in the file\n");
    const std::string once = lineOf({.weekday = "SUN", .day = 20, .month = "DEC", .year = 2020, .hour = 21, .minute = 15, .hoursOnLine = 1, .minutesOnLine = 30});
    EXPECT_EQ(log(), once);

    putFile(path("timew.json"), "[\n" + interval + ",\n" + other + ",\n" + interval + ",\n" + interval + "\n]\n");
    CommandResult again = runMarlek(dir.path, {"import", "--format", "timewarrior", "timew.json"}, {zone});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, rowOf("09:00a   MON 21 DEC 20   00:10   $   2.13") + "1 added, 1 already in the log, 2 repeated in the file\n");

    // timeclock's intervals alike, beside one still open.
    putFile(path("work.timeclock"), "i 2020/12/22 21:15\no 2020/12/22 22:45\ni 2020/12/22 21:15\no 2020/12/22 22:45\ni 2020/12/23 09:00\n");
    CommandResult clock = runMarlek(dir.path, {"import", "--format", "timeclock", "work.timeclock"});
    ASSERT_EQ(clock.status, 0) << clock.err;
    EXPECT_EQ(clock.out, rowOf("09:15p   TUE 22 DEC 20   01:30   $  19.20") + "1 added, 1 repeated in the file, 1 skipped (still open)\n");
}

// Going back from summer time, New York's clocks show 01:00 to 02:00
// twice: two intervals tracked by the real timew, one in each of those
// hours, have the same stamp and time on line and are both added; imported
// again, both are already in the log.
TEST_F(Import, BothIntervalsOfTheHourAClockChangeRepeats) {
    const std::string database = path("timewarrior");
    const std::string newYork = "TZ=America/New_York";
    for (const std::vector<std::string>& track : std::vector<std::vector<std::string>>{
             {"track", "2021-11-07T05:30:00Z", "-", "2021-11-07T06:00:00Z"},  // 01:30 EDT
             {"track", "2021-11-07T06:30:00Z", "-", "2021-11-07T07:00:00Z"},  // 01:30 EST
         }) {
        CommandRun run;
        run.arguments = {"sh", "-c", "yes | timew \"$@\"", "timew"};
        run.arguments.insert(run.arguments.end(), track.begin(), track.end());
        run.environment = {"TIMEWARRIORDB=" + database, newYork};
        CommandResult tracked = runCommand(run);
        ASSERT_EQ(tracked.status, 0) << track[1] << ": " << tracked.out << tracked.err;
    }
    CommandRun run;
    run.arguments = {"timew", "export"};
    run.environment = {"TIMEWARRIORDB=" + database, newYork};
    CommandResult exported = runCommand(run);
    ASSERT_EQ(exported.status, 0) << exported.err;
    ASSERT_NE(exported.out.find("20211107T063000Z"), std::string::npos) << exported.out;
    putFile(path("timew.json"), exported.out);

    CommandResult first = runMarlek(dir.path, {"import", "--format", "timewarrior", "timew.json"}, {newYork});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string row = rowOf("01:30a   SUN 07 NOV 21   00:30   $   6.40");
    EXPECT_EQ(first.out, row + row + "2 added, 0 already in the log\n");
    const std::string line = lineOf({.weekday = "SUN", .day = 7, .month = "NOV", .year = 2021, .hour = 1, .minute = 30, .hoursOnLine = 0, .minutesOnLine = 30});
    EXPECT_EQ(log(), line + line);
    CommandResult second = runMarlek(dir.path, {"import", "--format", "timewarrior", "timew.json"}, {newYork});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "0 added, 2 already in the log\n");
    EXPECT_EQ(log(), line + line);
}

// A log as the program writes it, with what the exports must carry: odd
// rates, minutes past 59 (the CSV keeps them), two identical entries of one
// run, names typed by hand.
std::string ownLog(bool minutesPast59) {
    std::string log;
    log += lineOf({.weekday = "SUN", .day = 1, .month = "MAR", .year = 1992, .hour = 9, .minute = 0, .hoursOnLine = 0, .minutesOnLine = 5});
    log += lineOf({.weekday = "SUN", .day = 1, .month = "MAR", .year = 1992, .hour = 9, .minute = 0, .hoursOnLine = 0, .minutesOnLine = 5});
    log += lineOf({.weekday = "MON", .day = 2, .month = "MAR", .year = 1992, .hour = 23, .minute = 59, .hoursOnLine = 99, .minutesOnLine = minutesPast59 ? 99 : 59, .hourlyRate = 0.125, .surchargeRate = 0});
    log += lineOf({.weekday = "A,\"", .day = 29, .month = "FEB", .year = 2000, .hour = 0, .minute = 0, .hoursOnLine = 1, .minutesOnLine = minutesPast59 ? 75 : 15, .hourlyRate = 9.99, .surchargeRate = 1.0 / 3});
    log += lineOf({.weekday = "THU", .day = 31, .month = "DEC", .year = 2026, .hour = 12, .minute = 30, .hoursOnLine = 0, .minutesOnLine = 0, .hourlyRate = -2, .surchargeRate = 0.001});
    // Bytes past ASCII, which the exports give as their code page 437 characters.
    log += lineOf({.weekday = "\x82T\xff", .day = 31, .month = "DEC", .year = 2026, .hour = 13, .minute = 0});
    return log;
}

// An export imported into an empty log gives that log back, byte for byte;
// imported again, it adds nothing.
TEST_F(Import, OwnExportsComeBack) {
    for (const char* format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        // The JSON export gives a time on line as minutes: 1:75 comes back as 2:15.
        const std::string original = ownLog(std::string(format) == "csv");
        TempDir from, to;
        writeFileBytes(from.path + "/MARLEK.DAT", original);
        CommandResult exported = runMarlek(from.path, {"export", "--format", format});
        ASSERT_EQ(exported.status, 0) << exported.err;
        CommandResult imported = marlekWithInput(to.path, {"import", "--format", format, "-"}, exported.out);
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out.substr(imported.out.rfind('\n', imported.out.size() - 2) + 1), "6 added, 0 already in the log\n");
        EXPECT_EQ(readFileBytes(to.path + "/MARLEK.DAT"), original);
        imported = marlekWithInput(to.path, {"import", "--format", format}, exported.out);
        EXPECT_EQ(imported.out, "0 added, 6 already in the log\n");
        EXPECT_EQ(readFileBytes(to.path + "/MARLEK.DAT"), original);
    }
}

// count arrays, one in the other.
std::string nested(int count) { return std::string(count, '[') + std::string(count, ']'); }

// A fault anywhere in the file ends the import with 106, names the place,
// and adds nothing, however much came before it.
TEST_F(Import, AFaultAddsNothing) {
    const std::string before = lineOf({});
    struct Case {
        const char* format;
        std::string input;
        std::string err;
    } cases[] = {
        {"timewarrior", "[\n{\"start\":\"20201220T201500Z\",\"end\":\"20201220T214500Z\"},\n{\"start\":\"20201201T000000Z\",\"end\":\"20201205T040000Z\"}\n]\n",
         "marlek: in.txt element 2: an interval of 100 hours or more\n"},
        {"timewarrior", "[{\"start\":\"20210229T201500Z\",\"end\":\"20210301T214500Z\"}]",
         "marlek: in.txt element 1: a date the calendar lacks in the start field: '20210229T201500Z'\n"},
        {"timewarrior", "[{\"start\":\"20201220T201500Z\" \"end\":\"20201220T214500Z\"}]",
         "marlek: in.txt element 1: not JSON: a comma, colon or bracket missing or astray\n"},
        {"timeclock", "i 2020/12/20 21:15\no 2020/12/20 22:45\ni 2021/02/29 09:00\no 2021/02/29 10:00\n",
         "marlek: in.txt line 3: a date the calendar lacks: '2021/02/29'\n"},
        {"csv", "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n1992-01-03,14:05,FRI,1,30,12.50\r\n",
         "marlek: in.txt line 2: 6 fields where the export has 8\n"},
        {"json", "[{\"start\": \"1992-01-03T14:05\", \"weekday\": \"FRI\", \"minutes\": \"90\", \"hourly_rate\": 12.5, \"surcharge_rate\": 0.3}]",
         "marlek: in.txt element 1: not a number in the minutes field\n"},
        // 6000 minutes would be 99:60: no way in takes more than 99:59.
        {"json", "[{\"start\": \"1992-01-03T14:05\", \"weekday\": \"FRI\", \"minutes\": 6000, \"hourly_rate\": 12.5, \"surcharge_rate\": 0.3}]",
         "marlek: in.txt element 1: not a whole number from 0 to 5999 in the minutes field\n"},
        // No year before 1900, as add --at takes none.
        {"json", "[{\"start\": \"1899-12-31T14:05\", \"weekday\": \"SUN\", \"minutes\": 90, \"hourly_rate\": 12.5, \"surcharge_rate\": 0.3}]",
         "marlek: in.txt element 1: a year before 1900 in the start field: '1899-12-31T14:05'\n"},
        {"timeclock", "i 1899/12/31 21:15\no 1899/12/31 22:45\n", "marlek: in.txt line 1: a year before 1900: '1899/12/31'\n"},
        {"timewarrior", "[{\"start\":\"18991231T201500Z\",\"end\":\"18991231T214500Z\"}]",
         "marlek: in.txt element 1: a local time before the year 1900 in the start field: '18991231T201500Z'\n"},
        // Nested far past what the formats need (a depth that once ran the
        // reader out of stack): named, not a crash, in both JSON formats.
        {"timewarrior", "[{\"start\":\"20201220T201500Z\",\"end\":\"20201220T214500Z\"},\n{\"tags\":" + nested(175000) + "}]",
         "marlek: in.txt element 2: not JSON Marlek reads: arrays and objects nested too deep (more than 32 levels)\n"},
        {"json", "[{\"note\":" + nested(175000) + "}]",
         "marlek: in.txt element 1: not JSON Marlek reads: arrays and objects nested too deep (more than 32 levels)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 200));
        writeFileBytes(path("MARLEK.DAT"), before);
        putFile(path("in.txt"), c.input);
        CommandResult result = runMarlek(dir.path, {"import", "--format", c.format, "in.txt"}, {zone});
        EXPECT_EQ(result.status, 106);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(log(), before);
        EXPECT_FALSE(fileExists(path("SORTFILE.DAT")));
    }
    // From standard input the place is named so.
    CommandResult result = marlekWithInput(dir.path, {"import", "--format", "timeclock"}, "o 2020/12/20 22:45\n");
    EXPECT_EQ(result.status, 106);
    EXPECT_EQ(result.err, "marlek: standard input line 1: an o without an i before it\n");
    EXPECT_EQ(log(), before);
}

TEST_F(Import, UsageErrors) {
    CommandResult result = runMarlek(dir.path, {"import", "in.json"});
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), "marlek: import: needs --format\n");
    result = runMarlek(dir.path, {"import", "--format", "xml"});
    EXPECT_EQ(result.status, 64);
}

// A file that cannot be read through is named with the reason in words
// beside the runtime error: missing, a folder, one this user may not read,
// and a device, which would never end (/dev/zero) or ends at once
// (/dev/null) and is refused as merge refuses it. The log stays as it was.
TEST_F(Import, AFileThatCannotBeReadIsNamedWithItsReason) {
    const std::string before = lineOf({});
    writeFileBytes(path("MARLEK.DAT"), before);
    ::mkdir(path("folder.csv").c_str(), 0755);
    putFile(path("secret.csv"), "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\n");
    ::chmod(path("secret.csv").c_str(), 0);
    struct Case {
        const char* file;
        int status;
        std::string err;
    } cases[] = {
        {"nosuch.csv", 2, "marlek: nosuch.csv: No such file or directory\nmarlek: Runtime error 002 at openForReading nosuch.csv.\n"},
        {"nodir/in.csv", 3, "marlek: nodir/in.csv: No such file or directory\nmarlek: Runtime error 003 at openForReading nodir/in.csv.\n"},
        {"folder.csv", 5, "marlek: folder.csv: Is a directory\nmarlek: Runtime error 005 at openForReading folder.csv.\n"},
        {"secret.csv", 5, "marlek: secret.csv: Permission denied\nmarlek: Runtime error 005 at openForReading secret.csv.\n"},
        {"/dev/null", 5, "marlek: /dev/null: Is a device, not a file\nmarlek: Runtime error 005 at openForReading /dev/null.\n"},
        {"/dev/zero", 5, "marlek: /dev/zero: Is a device, not a file\nmarlek: Runtime error 005 at openForReading /dev/zero.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // root reads the file all the same.
        if (std::string(c.file) == "secret.csv" && ::geteuid() == 0) continue;
        CommandResult result = runMarlek(dir.path, {"import", "--format", "csv", c.file});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(log(), before);
        EXPECT_FALSE(fileExists(path("SORTFILE.DAT")));
    }
}

// Another tool's output given as a file through the shell's <(command), a
// pipe, and through a FIFO that a writer fills: both read to their end.
TEST_F(Import, APipeOrAFifoIsReadToItsEnd) {
    const std::string timeclock = "i 2020/12/20 21:15:00 online:service\no 2020/12/20 22:45:00\n";
    CommandRun run;
    run.arguments = {"bash", "-c", "\"$0\" import --format timeclock <(printf '" + timeclock + "')", marlekBinary()};
    run.directory = dir.path;
    CommandResult piped = runCommand(run);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, rowOf("09:15p   SUN 20 DEC 20   01:30   $  19.20") + "1 added, 0 already in the log\n");

    ASSERT_EQ(::mkfifo(path("in.fifo").c_str(), 0600), 0);
    std::thread writer([&] { putFile(path("in.fifo"), timeclock); });
    CommandResult fifo = runMarlek(dir.path, {"import", "--format", "timeclock", "in.fifo"});
    writer.join();
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(fifo.out, "0 added, 1 already in the log\n");
}

// timewarrior's export of count intervals of 12 minutes, an hour apart,
// from the start of day (days after 1 January 2010), UTC.
std::string intervals(int day, int count) {
    std::string json = "[\n";
    for (int i = 0; i < count; ++i) {
        const long start = 1262304000L + day * 86400L + i * 3600L;
        char item[128];
        std::time_t from = start, to = start + 720;
        std::tm a, b;
        gmtime_r(&from, &a);
        gmtime_r(&to, &b);
        char s[20], e[20];
        std::strftime(s, sizeof s, "%Y%m%dT%H%M%SZ", &a);
        std::strftime(e, sizeof e, "%Y%m%dT%H%M%SZ", &b);
        std::snprintf(item, sizeof item, "{\"id\":%d,\"start\":\"%s\",\"end\":\"%s\"}%s\n", count - i, s, e,
                      i + 1 < count ? "," : "");
        json += item;
    }
    return json + "]\n";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
}

// An import started at the moment the full-screen program records, round
// after round, each copy under the lock: every entry of both is in the log,
// the old lines in their order around them.
TEST_F(Import, WhileAnotherCopyRecordsNothingIsLost) {
    // A long log, so that each rewrite takes a while.
    const std::vector<std::string> before = bigLogLines(40000);
    writeFileBytes(path("MARLEK.DAT"), joinedLines(before));
    constexpr int rounds = 8, perFile = 400;
    for (int f = 0; f < rounds; ++f) putFile(path("timew-" + std::to_string(f) + ".json"), intervals(f * 20, perFile));
    Session a;
    ASSERT_TRUE(startSession(a, dir.path));
    std::vector<CommandResult> imports(rounds);
    std::multiset<std::string> recorded;
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(typeKeys(a, std::to_string(round + 1) + "11"));
        std::thread importer([&] {
            imports[round] = runMarlek(
                dir.path, {"import", "--format", "timewarrior", "timew-" + std::to_string(round) + ".json"}, {"TZ=UTC0"});
        });
        // ENTER once the import has its input read and is at the log.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        sendKeys(a, key::enter);
        importer.join();
        ASSERT_TRUE(waitQuiet(a));
        recorded.insert(lineOf({.hoursOnLine = round + 1, .minutesOnLine = 11}));
    }
    const int files = rounds;
    for (int f = 0; f < files; ++f) {
        EXPECT_EQ(imports[f].status, 0) << imports[f].err;
        EXPECT_EQ(imports[f].out.substr(imports[f].out.rfind('\n', imports[f].out.size() - 2) + 1),
                  std::to_string(perFile) + " added, 0 already in the log\n");
    }
    const std::vector<std::string> after = linesOf(log());
    ASSERT_EQ(after.size(), before.size() + rounds + files * perFile);
    std::multiset<std::string> found;
    std::vector<std::string> old;
    long importedLines = 0;
    const std::set<std::string> earlier(before.begin(), before.end());
    for (const std::string& line : after) {
        if (recorded.count(line) != 0)
            found.insert(line);
        else if (earlier.count(line) != 0)
            old.push_back(line);
        else
            ++importedLines;
    }
    EXPECT_EQ(found, recorded);
    EXPECT_EQ(old, before);
    EXPECT_EQ(importedLines, files * perFile);
    EXPECT_FALSE(fileExists(path("SORTFILE.DAT")));
}

// A cost too large to show, far into a file long enough for its rows to be
// made on several cores, ends the import with its runtime error before
// anything is written.
TEST_F(Import, ACostTooLargeToShowAddsNothing) {
    const std::string before = lineOf({});
    writeFileBytes(path("MARLEK.DAT"), before);
    writeFileBytes(path("MARLEK.CFG"), "99999999\r\n0\r\n\r\n");
    std::string file = intervals(0, 10000);
    file.replace(file.rfind("}\n]"), 3, "},\n{\"start\":\"20110301T000000Z\",\"end\":\"20110304T000000Z\"}\n]");
    putFile(path("timew.json"), file);
    CommandResult result = runMarlek(dir.path, {"import", "--format", "timewarrior", "timew.json"}, {"TZ=UTC0"});
    EXPECT_EQ(result.status, 207);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "marlek: Runtime error 207 at roundToInteger.\n");
    EXPECT_EQ(log(), before);
    EXPECT_FALSE(fileExists(path("SORTFILE.DAT")));
}

}  // namespace

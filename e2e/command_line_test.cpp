// The command line end to end: the real binary without a terminal, its
// status, standard output and error, and the log's bytes after it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "testing/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Runs the marlek program on scratch directories and compares what comes back: exit status, the
// text of both output streams, and the bytes and names of the files left behind. A test plants a
// log or a configuration where it needs one, calls runMarlek with the directory and the arguments,
// and checks the CommandResult; the two tests that need a shell around the program fill in a
// CommandRun for runCommand instead. Larger tests are tables of rows fed through one loop, with
// the row's text streamed into the failure message, because the EXPECT checks carry on after a
// failure. State lives in the directory alone, so rows that share a directory depend on their
// order only where the commands write to it.
std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(directory)) names.push_back(item.path().filename().string());
    // directory_iterator gives the names in no set order, so they are sorted before a test
    // compares them with a written-out list.
    std::sort(names.begin(), names.end());
    return names;
}

// The newline is kept as part of the line. With no newline in the text, find gives npos, npos + 1
// wraps round to 0, and the result is an empty string.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// One row of the argument table. The rows are filled by position, so the order of the fields
// matters, and a row that leaves out usage gets the empty string, which the loop takes to mean
// that the error text stands alone.
struct ArgumentCase {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // the first line of standard output
    std::string err;  // the first line of standard error
    std::string usage = "";  // the usage that follows the error line, by its first line
};

// The usage lines serve two ways: as the first line of standard output when help is asked for, and
// as the text right after the error line on standard error when the arguments are wrong. They are
// compared byte for byte, so a change to the program's wording has to be made here too.
const std::string programUsage = "Usage: marlek [-C DIR] [COMMAND [OPTION]...]\n";
const std::string addUsage = "Usage: marlek add DURATION [--at \"YYYY-MM-DD HH:MM\"]\n";
const std::string reportUsage = "Usage: marlek report [--by year|month|day] [--month-starts DAY] [--from DATE]\n";
const std::string exportUsage = "Usage: marlek export --format csv|json|journal|timeclock [OPTION]...\n";

// Good lines, bad lines, missing values and unknown options. A usage error
// prints one line and the usage on standard error, status 64, and touches
// nothing: the directory stays empty.
TEST(CommandLine, ArgumentLines) {
    // The rows also fix which rule wins. Help is answered with status 0 even beside a bad value
    // (--format xml) or a -C directory that does not exist, while the same directory without
    // --help ends with status 3. Durations are tried on both sides of their limits: 1:60 fails
    // because minutes stop at 59, and 6000 and 100:00 fail because both are one minute past 99:59,
    // which is 99 * 60 + 59 = 5999. The --b row shows that a shortened option name is accepted.
    const ArgumentCase cases[] = {
        {{}, 1, "", "marlek: needs a terminal on standard input and output\n"},
        {{"--help"}, 0, programUsage, ""},
        {{"-h"}, 0, programUsage, ""},
        {{"add", "--help"}, 0, addUsage, ""},
        {{"report", "-h"}, 0, reportUsage, ""},
        {{"export", "--format", "xml", "--help"}, 0, exportUsage, ""},
        {{"--help", "add"}, 0, addUsage, ""},
        {{"help"}, 0, programUsage, ""},
        {{"help", "report"}, 0, reportUsage, ""},
        {{"help", "bogus"}, 64, "", "marlek: help: unknown command 'bogus'\n", "Usage: marlek help [COMMAND]\n"},
        {{"-C", "", "report"}, 64, "", "marlek: -C needs a directory\n", programUsage},
        {{"report", "--b", "year", "--"}, 0, "period  entries  time  cost\n", ""},
        {{"-C.", "report", "--by", "bogus"}, 64, "", "marlek: report: --by: not a period: 'bogus' (year, month or day)\n", reportUsage},
        {{"bogus"}, 64, "", "marlek: unknown command 'bogus'\n", programUsage},
        {{"--bogus"}, 64, "", "marlek: unknown option '--bogus'\n", programUsage},
        {{"-C"}, 64, "", "marlek: -C needs a directory\n", programUsage},
        {{"add"}, 64, "", "marlek: add: needs a DURATION\n", addUsage},
        {{"add", "1:60"}, 64, "", "marlek: add: not a duration: '1:60' (H:MM, or whole minutes up to 5999)\n", addUsage},
        {{"add", "6000"}, 64, "", "marlek: add: not a duration: '6000' (H:MM, or whole minutes up to 5999)\n", addUsage},
        {{"add", "100:00"}, 64, "", "marlek: add: not a duration: '100:00' (H:MM, or whole minutes up to 5999)\n",
         addUsage},
        {{"add", "-5"}, 64, "", "marlek: add: unknown option '-5'\n", addUsage},
        {{"add", "5", "--at"}, 64, "", "marlek: add: --at needs a value\n", addUsage},
        {{"add", "5", "--at", "2026-02-30 10:00"}, 64, "",
         "marlek: add: --at: not a date and time: '2026-02-30 10:00' (\"YYYY-MM-DD HH:MM\")\n", addUsage},
        {{"add", "5", "--at", "2026-12-20"}, 64, "",
         "marlek: add: --at: not a date and time: '2026-12-20' (\"YYYY-MM-DD HH:MM\")\n", addUsage},
        {{"add", "5", "6"}, 64, "", "marlek: add: unexpected argument '6'\n", addUsage},
        {{"report", "--by", "week"}, 64, "", "marlek: report: --by: not a period: 'week' (year, month or day)\n",
         reportUsage},
        {{"report", "--from"}, 64, "", "marlek: report: --from needs a value\n", reportUsage},
        {{"report", "--to", "2026-13-01"}, 64, "", "marlek: report: --to: not a date: '2026-13-01' (YYYY-MM-DD)\n",
         reportUsage},
        {{"report", "--from", "2026-12-02", "--to", "2026-12-01"}, 64, "", "marlek: report: --from is after --to\n",
         reportUsage},
        {{"report", "--format", "csv", "--chart"}, 64, "", "marlek: report: --chart is for the text format\n", reportUsage},
        {{"report", "--month-starts", "32"}, 64, "", "marlek: report: --month-starts: not a day of the month: '32' (1 to 31)\n",
         reportUsage},
        {{"report", "--total"}, 0, "0.00\n", ""},
        {{"report", "--format", "csv"}, 0, "period,from,to,entries,minutes,time,cost\r\n", ""},
        {{"report", "--color=yes"}, 64, "", "marlek: report: --color: not a choice: 'yes' (auto, always or never)\n",
         reportUsage},
        {{"check"}, 64, "", "marlek: check: needs --limit AMOUNT\n",
         "Usage: marlek check --limit AMOUNT [--warn PERCENT] [--month-starts DAY]\n"},
        {{"check", "--limit", "40", "--help"}, 0, "Usage: marlek check --limit AMOUNT [--warn PERCENT] [--month-starts DAY]\n", ""},
        {{"delete"}, 64, "", "marlek: delete: needs --last, --at or --from and --to\n",
         "Usage: marlek delete [--dry-run] (--last | --at \"YYYY-MM-DD HH:MM\" [--time H:MM]\n"},
        {{"delete", "--last"}, 1, "0 removed\n", ""},
        {{"export"}, 64, "", "marlek: export: needs --format\n", exportUsage},
        {{"export", "--format", "xml"}, 64, "",
         "marlek: export: --format: not a format: 'xml' (csv, json, journal or timeclock)\n", exportUsage},
        {{"export", "--format", "csv", "--account", "a"}, 64, "",
         "marlek: export: --account is for the journal and timeclock formats\n", exportUsage},
        {{"export", "--format", "journal", "--against", "a  b"}, 64, "",
         "marlek: export: --against: not an account name: 'a  b'\n", exportUsage},
        {{"-C", "nosuch", "report"}, 3, "", "marlek: Runtime error 003 at chdir nosuch.\n"},
        {{"-C", "nosuch", "add", "--help"}, 0, addUsage, ""},
        {{"-C", ".", "-C", "nosuch/deeper", "export", "--format", "csv"}, 3, "",
         "marlek: Runtime error 003 at chdir nosuch/deeper.\n"},
        {{"report"}, 0, "period  entries  time  cost\n", ""},
        {{"export", "--format", "json"}, 0, "[]\n", ""},
        {{"export", "--format=csv"}, 0, "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n", ""},
        {{"export", "--format", "journal"}, 0, "account expenses:online\n", ""},
    };
    for (const ArgumentCase& c : cases) {
        // A new directory for each row, so that the check for an empty one at the end of the loop
        // speaks of this row's command alone.
        TempDir dir;
        std::string shown = "marlek";
        for (const std::string& a : c.arguments) shown += " " + a;
        CommandResult result = runMarlek(dir.path, c.arguments);
        EXPECT_EQ(result.status, c.status) << shown;
        EXPECT_EQ(firstLine(result.out), c.out) << shown;
        EXPECT_EQ(firstLine(result.err), c.err) << shown;
        if (!c.usage.empty()) {
            // The usage has to start exactly where the error line ends, with nothing between them.
            // Only its first line is compared; the rest of the usage is free to change.
            EXPECT_EQ(result.err.substr(c.err.size(), c.usage.size()), c.usage) << shown;
        } else if (c.status != 0) {
            // A failing row without a usage compares the whole of standard error, so a second line
            // would fail it. This covers the missing terminal, the runtime errors of -C, and
            // delete --last on no log, which has status 1 but writes nothing there.
            EXPECT_EQ(result.err, c.err) << shown;
        }
        if (c.status == 0 && c.out == programUsage) {
            EXPECT_EQ(result.out.back(), '\n');
            // The first line alone would pass for a usage cut short, so the program's own help
            // must also list a command from further down.
            EXPECT_NE(result.out.find("add DURATION"), std::string::npos) << shown;
        }
        // Holds for the successful rows as well: report, export and delete --last on a missing log
        // create neither a log nor a lock file.
        EXPECT_TRUE(filesIn(dir.path).empty()) << shown;
    }
    TempDir dir;
    CommandResult version = runMarlek(dir.path, {"--version"});
    EXPECT_EQ(version.status, 0);
    // The version alone on the first line, then the copyright and licence
    // lines as GNU programs print them, the copyright as LICENSE states it.
    const std::string versionLine = version.out.substr(0, version.out.find('\n') + 1);
    // regex_match has to match the whole line, so text after the third number fails, while the
    // numbers themselves may change without touching the test.
    EXPECT_TRUE(std::regex_match(versionLine, std::regex("marlek [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    EXPECT_EQ(version.out.substr(versionLine.size()),
              "Copyright (c) 2026 the Marlek developers\n"
              "License MIT: <https://opensource.org/licenses/MIT>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
    const std::string licence = fileBytes(MARLEK_SOURCE_DIR "/LICENSE");
    EXPECT_EQ(licence.substr(0, 12), "MIT License\n");
    EXPECT_NE(licence.find("\nCopyright (c) 2026 the Marlek developers\n"), std::string::npos);
    EXPECT_EQ(version.err, "");
}

// The end of a log line as add writes it when the directory holds no MARLEK.CFG: 12.5 an hour and
// a surcharge of 0.3, ten decimals each, two spaces before each number and CR LF at the end.
const char* const defaultRates = "  1.2500000000E+01  3.0000000000E-01\r\n";

// The stamp is weekday and month run together with the hour, then minute, day and year, and the
// time is hours and minutes, none of them padded. For example "SATNOV21 15 28 2026" with "1 30" is
// 21:15 on 28 November 2026, lasting 1:30.
std::string logLine(const std::string& stamp, const std::string& time) { return stamp + " " + time + defaultRates; }

// add puts the entry where the main screen would and prints its browser row
// and the total of the stamp's month, at the rates of MARLEK.CFG.
TEST(CommandLine, AddRecordsAsTheMainScreenDoes) {
    TempDir dir;
    std::string log = dir.path + "/MARLEK.DAT";
    // out is the whole standard output of the step, and logAfter the whole log once it is done.
    // The steps share one directory, so each logAfter builds on the steps before it, and moving or
    // removing a step changes the ones that follow.
    struct Step {
        std::vector<std::string> arguments;
        std::string out;
        std::string logAfter;
    };
    // The weekdays are not given on the command line: add has to work them out from the date in
    // --at. 14:05 on 3 January is stored as "14 5 3", without leading zeros.
    const std::string nov = logLine("SATNOV21 15 28 2026", "1 30");
    const std::string dec = logLine("SUNDEC21 15 20 2026", "0 45");
    const std::string oct = logLine("THUOCT8 0 1 2026", "0 5");
    const std::string decLate = logLine("SUNDEC23 50 20 2026", "99 59");
    const std::string jan = logLine("FRIJAN14 5 3 1992", "0 0");
    // The cost is the time in hours multiplied by the sum of the two rates, 12.50 + 0.30 = 12.80.
    // So 1:30 costs 1.5 * 12.80 = 19.20, 0:05 costs 1.0667, shown as 1.07, and 99:59 costs
    // 1279.7867, shown as 1279.79. With the two entries of 9.60, December then comes to 1298.99.
    const Step steps[] = {
        // Into no log.
        {{"add", "1:30", "--at", "2026-11-28 21:15"},
         " 09:15p   SAT 28 NOV 26   01:30   $  19.20\nTOTAL COST FOR NOV 2026 : $  19.20\n", nov},
        // At the end.
        {{"add", "45", "--at", "2026-12-20 21:15"},
         " 09:15p   SUN 20 DEC 26   00:45   $   9.60\nTOTAL COST FOR DEC 2026 : $   9.60\n", nov + dec},
        // At the start, in another month.
        {{"add", "5", "--at", "2026-10-01 08:00"},
         " 08:00a   THU 01 OCT 26   00:05   $   1.07\nTOTAL COST FOR OCT 2026 : $   1.07\n", oct + nov + dec},
        // An equal stamp goes after the line already there.
        {{"add", "0:45", "--at=2026-12-20 21:15"},
         " 09:15p   SUN 20 DEC 26   00:45   $   9.60\nTOTAL COST FOR DEC 2026 : $  19.20\n", oct + nov + dec + dec},
        {{"add", "5999", "--at", "2026-12-20 23:50"},
         " 11:50p   SUN 20 DEC 26   99:59   $1279.79\nTOTAL COST FOR DEC 2026 : $1298.99\n",
         oct + nov + dec + dec + decLate},
        // Another year: first, and its month total counts only its year.
        {{"add", "0", "--at", "1992-01-03 14:05"},
         " 02:05p   FRI 03 JAN 92   00:00   $   0.00\nTOTAL COST FOR JAN 1992 : $   0.00\n",
         jan + oct + nov + dec + dec + decLate},
        // In the middle, between November and December.
        {{"add", "0:01", "--at", "2026-11-30 12:00"},
         " 12:00p   MON 30 NOV 26   00:01   $   0.21\nTOTAL COST FOR NOV 2026 : $  19.41\n",
         jan + oct + nov + logLine("MONNOV12 0 30 2026", "0 1") + dec + dec + decLate},
    };
    for (const Step& step : steps) {
        CommandResult result = runMarlek(dir.path, step.arguments);
        EXPECT_EQ(result.status, 0) << step.arguments[1] << result.err;
        EXPECT_EQ(result.out, step.out) << step.arguments[1];
        EXPECT_EQ(result.err, "");
        // Comparing the whole file proves more than the new line's place: the lines around it must
        // come through the insertion byte for byte.
        EXPECT_EQ(fileBytes(log), step.logAfter) << step.arguments[1];
    }
    // The month's total is the report's row for it.
    CommandResult report = runMarlek(dir.path, {"report", "--from", "2026-12-01", "--to", "2026-12-31"});
    // The three December entries take 0:45 + 0:45 + 99:59 = 101:29, and the cost equals the total
    // that add printed after the last of them. The entries of the other months are left out by the
    // two dates.
    EXPECT_EQ(report.out,
              "period   entries    time     cost\n"
              "2026-12        3  101:29  1298.99\n"
              "total          3  101:29  1298.99\n");
    // The lock file stays behind when the commands have ended, so its presence alone does not mean
    // that the log is in use.
    EXPECT_EQ(filesIn(dir.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
}

// Copies of add started together on one log each take the lock in turn:
// every entry lands, in date order, and no copy's line is lost.
TEST(CommandLine, AddsRunTogetherLoseNothing) {
    TempDir dir;
    // Must stay at 31 or below, since the copies use the days of one December. The total looked
    // for at the end is derived from it too, 16 * 12.80 = 204.80, and has to change with it.
    constexpr int copies = 16;
    // Sized before any thread starts, so the vector never reallocates. Each thread writes only the
    // element of its own index, which is why no mutex is needed.
    std::vector<CommandResult> results(copies);
    std::vector<std::thread> threads;
    for (int i = 0; i < copies; ++i)
        threads.emplace_back([&, i] {
            // Stamps in reverse order, so that most land before the others.
            char stamp[32];
            // Copy 0 gets 16 December and copy 15 gets 1 December. The day is padded to two digits
            // here because --at takes MM-DD; in the log it is not padded.
            std::snprintf(stamp, sizeof stamp, "2026-12-%02d 10:00", copies - i);
            results[static_cast<std::size_t>(i)] = runMarlek(dir.path, {"add", "1:00", "--at", stamp});
        });
    // The results and the log are read only after the last join, when all copies have ended.
    for (std::thread& t : threads) t.join();
    std::string expected;
    for (int day = 1; day <= copies; ++day) {
        // 1 December 2026 is a Tuesday, so the list starts there and (day - 1) % 7 picks the name:
        // day 16 gives 15 % 7 = 1, WED.
        static const char* const weekdays[] = {"TUE", "WED", "THU", "FRI", "SAT", "SUN", "MON"};
        expected += logLine(std::string(weekdays[(day - 1) % 7]) + "DEC10 0 " + std::to_string(day) + " 2026", "1 0");
    }
    for (const CommandResult& result : results) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(fileBytes(dir.path + "/MARLEK.DAT"), expected);
    // The last copy to record saw every line before it: one total is all 16.
    bool sawAll = false;
    // Which copy gets the lock last is not known beforehand, so the full total may turn up in any
    // of the results. Copies that recorded earlier print smaller totals, and that is no error.
    for (const CommandResult& result : results) sawAll = sawAll || result.out.find("$ 204.80") != std::string::npos;
    EXPECT_TRUE(sawAll);
}

// Stamped now: the local time, as faketime sets it; the rates and the data
// directory of MARLEK.CFG in the directory -C names.
TEST(CommandLine, AddStampsNowWithTheConfiguration) {
    TempDir dir;
    fs::create_directory(dir.path + "/online");
    fs::create_directory(dir.path + "/online/data");
    // The three lines are the hourly rate, the surcharge rate and the data directory. The
    // directory is relative to the one that -C names, so the log is expected in online/data, not
    // in a data directory beside online.
    putFile(dir.path + "/online/MARLEK.CFG", "2.5\r\n0.05\r\ndata/\r\n");
    // The @ makes the faked clock start at this time and run on from there. The stamp keeps whole
    // minutes, so starting at second 00 leaves the program almost a minute before 14:05 would turn
    // into 14:06. TZ=UTC keeps the machine's own time zone out of the result.
    CommandResult result =
        runMarlek(dir.path, {"-C", "online", "add", "1:30"},
                  {"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1", "FAKETIME=@1992-01-03 14:05:00",
                   "TZ=UTC"});
    EXPECT_EQ(result.status, 0) << result.err;
    // 1.5 * (2.50 + 0.05) = 3.825, shown as 3.83. The default rates would give 19.20, so the
    // figure also shows that the configuration was read.
    EXPECT_EQ(result.out, " 02:05p   FRI 03 JAN 92   01:30   $   3.83\nTOTAL COST FOR JAN 1992 : $   3.83\n");
    EXPECT_EQ(fileBytes(dir.path + "/online/data/MARLEK.DAT"),
              "FRIJAN14 5 3 1992 1 30  2.5000000000E+00  5.0000000000E-02\r\n");
    // add only reads the configuration. It must not write it back in a form of its own, such as
    // the exponents it uses in the log.
    EXPECT_EQ(fileBytes(dir.path + "/online/MARLEK.CFG"), "2.5\r\n0.05\r\ndata/\r\n");
    EXPECT_EQ(filesIn(dir.path + "/online/data"), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
}

// A file failure is the full-screen program's runtime error, on standard
// error with the program's name, its number the status.
TEST(CommandLine, AddFailuresAreRuntimeErrors) {
    TempDir dir;
    // The data directory named here does not exist, and add must fail rather than create it.
    putFile(dir.path + "/MARLEK.CFG", "12.5\r\n0.3\r\nnosuch/\r\n");
    CommandResult result = runMarlek(dir.path, {"add", "1:30"});
    EXPECT_EQ(result.status, 3);
    // The pattern leaves open which file fails first and in which operation, so the order in which
    // add opens its files may change. What it fixes is the shape: first the system's reason with
    // the path, then the error number with the operation and the path.
    EXPECT_TRUE(std::regex_match(result.err, std::regex("marlek: nosuch/[A-Z.]+: No such file or directory\n"
                                                        "marlek: Runtime error 003 at [a-zA-Z]+ nosuch/[A-Z.]+\\.\n")))
        << result.err;
    // The row and the total must not appear for an entry that was not recorded.
    EXPECT_EQ(result.out, "");
    // A rate that is not a number is a different failure: status 106 and a single line, with no
    // reason from the system before it, because the file itself could be read.
    putFile(dir.path + "/MARLEK.CFG", "abc\r\n");
    result = runMarlek(dir.path, {"add", "1:30"});
    EXPECT_EQ(result.status, 106);
    EXPECT_EQ(result.err, "marlek: Runtime error 106 at readReal MARLEK.CFG.\n");
    // Speaks for both failed runs: neither left a log or a lock file in the program's directory.
    EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"MARLEK.CFG"});
    // A configuration that is there but cannot be read: no entry at the
    // default rates in the wrong log.
    fs::remove(dir.path + "/MARLEK.CFG");
    // The target does not exist, so the name is there while the file behind it is not. The old
    // file had to be removed first, because create_symlink fails on a name already taken.
    fs::create_symlink("elsewhere/MARLEK.CFG", dir.path + "/MARLEK.CFG");
    result = runMarlek(dir.path, {"add", "1:30"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "marlek: MARLEK.CFG: No such file or directory\nmarlek: Runtime error 002 at followLink MARLEK.CFG.\n");
    // The link itself still counts as an entry in the listing. What must not appear beside it is a
    // MARLEK.DAT or a MARLEK.LCK.
    EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"MARLEK.CFG"});
}

// A small log with what readers trip on: an entry at 23:50 lasting 1:30, the
// same month of another year, rates written by hand, a blank line, an LF
// line end.
const char* const fixtureLog =
    "SUNDEC14 5 7 2025 1 30  2.5000000000E+00  0.0000000000E+00\r\n"
    "SATJAN9 0 3 2026 0 7 12.50 0.30\r\n"
    "\r\n"
    "THUDEC23 50 10 2026 1 30  1.2500000000E+01  3.0000000000E-01\n"
    "SUNDEC21 15 20 2026 00 45 1.25E1 3E-1\r\n";

// One row for the small log: the arguments, extra NAME=value settings for the program's
// environment, and the whole of standard output. There is no status field, because the loop
// expects 0 from all of them.
struct OutputCase {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string out;
};

// Both ends of a date range count: --from 2026-01-03 and --to 2026-12-10 keep the entries of those
// two days. Periods without entries get no row. With months starting on the 14th, an entry before
// the 14th belongs to the month begun earlier: 2026-01-03 falls under 2025-12-14, and 2026-12-10
// under 2026-11-14, while 2026-12-20 opens 2026-12-14.
TEST(CommandLine, ReportsAndExportsOfASmallLog) {
    TempDir dir;
    putFile(dir.path + "/MARLEK.DAT", fixtureLog);
    // Chart bars fill what the label and the largest cost leave of the width. By month that is 80
    // - 8 - 6 = 66 columns for 28.80, so 3.75 gets 8.59, drawn as eight blocks and a five-eighths
    // block. By day in plain ASCII it is 80 - 11 - 6 = 63 columns for 19.20, so 9.60 gets 31.5,
    // drawn as 32 marks. With COLUMNS=40 and years, 40 - 6 - 6 = 28 columns are left for 30.29.
    const OutputCase cases[] = {
        {{"report"}, {}, "period   entries  time   cost\n"
                         "2025-12        1  1:30   3.75\n"
                         "2026-01        1  0:07   1.49\n"
                         "2026-12        2  2:15  28.80\n"
                         "total          4  3:52  34.04\n"},
        {{"report", "--by", "year"}, {}, "period  entries  time   cost\n"
                                         "2025          1  1:30   3.75\n"
                                         "2026          3  2:22  30.29\n"
                                         "total         4  3:52  34.04\n"},
        {{"report", "--by", "day", "--from", "2026-01-03", "--to", "2026-12-10"}, {},
         "period      entries  time   cost\n"
         "2026-01-03        1  0:07   1.49\n"
         "2026-12-10        1  1:30  19.20\n"
         "total             2  1:37  20.69\n"},
        {{"report", "--from", "2027-01-01"}, {}, "period  entries  time  cost\n"
                                                 "total         0  0:00  0.00\n"},
        // Billing months from the 14th, each named by its first day.
        {{"report", "--month-starts", "14"}, {}, "period      entries  time   cost\n"
                                                 "2025-11-14        1  1:30   3.75\n"
                                                 "2025-12-14        1  0:07   1.49\n"
                                                 "2026-11-14        1  1:30  19.20\n"
                                                 "2026-12-14        1  0:45   9.60\n"
                                                 "total             4  3:52  34.04\n"},
        {{"report", "--month-starts", "20", "--format", "csv", "--from", "2026-01-01"}, {},
         "period,from,to,entries,minutes,time,cost\r\n"
         "2025-12-20,2025-12-20,2026-01-19,1,7,0:07,1.49\r\n"
         "2026-11-20,2026-11-20,2026-12-19,1,90,1:30,19.20\r\n"
         "2026-12-20,2026-12-20,2027-01-19,1,45,0:45,9.60\r\n"
         "total,,,3,142,2:22,30.29\r\n"},
        {{"report", "--by", "year", "--format", "json"}, {},
         "{\n"
         "  \"by\": \"year\",\n"
         "  \"periods\": [\n"
         "    {\"period\": \"2025\", \"from\": \"2025-01-01\", \"to\": \"2025-12-31\", \"entries\": 1, \"minutes\": 90, "
         "\"time\": \"1:30\", \"cost\": 3.75},\n"
         "    {\"period\": \"2026\", \"from\": \"2026-01-01\", \"to\": \"2026-12-31\", \"entries\": 3, \"minutes\": 142, "
         "\"time\": \"2:22\", \"cost\": 30.29}\n"
         "  ],\n"
         "  \"total\": {\"entries\": 4, \"minutes\": 232, \"time\": \"3:52\", \"cost\": 34.04}\n"
         "}\n"},
        // The total alone, whatever the colour asked for.
        {{"report", "--total", "--color=always"}, {"TERM=xterm-256color"}, "34.04\n"},
        {{"report", "--total", "--from", "2026-12-20", "--to", "2026-12-20"}, {}, "9.60\n"},
        // To a pipe: 80 columns, no colour whatever NO_COLOR says.
        {{"report", "--chart"}, {"LANG=C.UTF-8"},
         "2025-12 ████████▋ 3.75\n"
         "2026-01 ███▍ 1.49\n"
         "2026-12 ██████████████████████████████████████████████████████████████████ 28.80\n"
         "total   34.04\n"},
        {{"report", "--chart", "--by", "day"}, {"LANG=C", "NO_COLOR="},
         "2025-12-07 ############ 3.75\n"
         "2026-01-03 ##### 1.49\n"
         "2026-12-10 ############################################################### 19.20\n"
         "2026-12-20 ################################ 9.60\n"
         "total      34.04\n"},
        // Asked for: the terminal's sequences even into a pipe, NO_COLOR or not.
        {{"report", "--by", "year", "--color=always"}, {"TERM=xterm-256color", "NO_COLOR=1"},
         "\x1b[36mperiod  entries  time   cost\x1b(B\x1b[m\n"
         "2025          1  1:30   3.75\n"
         "2026          3  2:22  30.29\n"
         "\x1b[1mtotal         4  3:52  34.04\x1b(B\x1b[m\n"},
        {{"report", "--chart", "--by", "year", "--color"}, {"TERM=vt100", "LANG=C", "COLUMNS=40"},
         "2025  \x1b[32m###\x1b[m\x0f 3.75\n"
         "2026  \x1b[32m############################\x1b[m\x0f 30.29\n"
         "\x1b[1mtotal 34.04\x1b[m\x0f\n"},
        {{"export", "--format", "csv"}, {},
         "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
         "2025-12-07,14:05,SUN,1,30,2.50,0.00,3.75\r\n"
         "2026-01-03,09:00,SAT,0,7,12.50,0.30,1.49\r\n"
         "2026-12-10,23:50,THU,1,30,12.50,0.30,19.20\r\n"
         "2026-12-20,21:15,SUN,0,45,12.50,0.30,9.60\r\n"},
        {{"export", "--format", "json", "--from", "2026-01-01"}, {},
         "[\n"
         "  {\"start\": \"2026-01-03T09:00\", \"weekday\": \"SAT\", \"minutes\": 7, \"hourly_rate\": 12.5, "
         "\"surcharge_rate\": 0.3, \"cost\": 1.49},\n"
         "  {\"start\": \"2026-12-10T23:50\", \"weekday\": \"THU\", \"minutes\": 90, \"hourly_rate\": 12.5, "
         "\"surcharge_rate\": 0.3, \"cost\": 19.20},\n"
         "  {\"start\": \"2026-12-20T21:15\", \"weekday\": \"SUN\", \"minutes\": 45, \"hourly_rate\": 12.5, "
         "\"surcharge_rate\": 0.3, \"cost\": 9.60}\n"
         "]\n"},
        {{"export", "--format", "journal", "--to", "2026-01-03", "--account", "expenses:isp", "--against",
          "assets:checking account"},
         {},
         "account expenses:isp\n"
         "account assets:checking account\n"
         "commodity $\n"
         "    format $1000.00\n"
         "\n"
         "2025-12-07 * SUN 14:05 on line 1:30\n"
         "    expenses:isp  $3.75\n"
         "    assets:checking account\n"
         "\n"
         "2026-01-03 * SAT 09:00 on line 0:07\n"
         "    expenses:isp  $1.49\n"
         "    assets:checking account\n"
         "\n"},
        {{"export", "--format", "timeclock"}, {},
         "i 2025/12/07 14:05:00 online:service  SUN 1:30\n"
         "o 2025/12/07 15:35:00 online:service\n"
         "i 2026/01/03 09:00:00 online:service  SAT 0:07\n"
         "o 2026/01/03 09:07:00 online:service\n"
         "i 2026/12/10 23:50:00 online:service  THU 1:30\n"
         "o 2026/12/11 01:20:00 online:service\n"
         "i 2026/12/20 21:15:00 online:service  SUN 0:45\n"
         "o 2026/12/20 22:00:00 online:service\n"},
    };
    // The rows share one directory and one log, which works because reports and exports only read
    // it. A row that wrote to the log would upset those after it.
    for (const OutputCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += " " + a;
        CommandResult result = runMarlek(dir.path, c.arguments, c.environment);
        EXPECT_EQ(result.status, 0) << shown << result.err;
        // The time clock rows show the entry that crosses midnight: 23:50 plus 1:30 ends at 01:20
        // on 11 December, while the reports count all of it on the 10th, the day it began.
        EXPECT_EQ(result.out, c.out) << shown;
        EXPECT_EQ(result.err, "") << shown;
    }
    // The rates written by hand, the blank line and the LF line end must still be as they were:
    // reading does not tidy the log.
    EXPECT_EQ(fileBytes(dir.path + "/MARLEK.DAT"), fixtureLog);
}

// A damaged line ends a report or an export with the full-screen program's
// error number and one line naming the file, the line and the field; an
// export stops right after the last good entry, and nothing is written.
TEST(CommandLine, DamagedLinesEndReportsAndExports) {
    const std::string good = "SUNDEC21 15 20 2026 0 45  1.2500000000E+01  3.0000000000E-01\r\n";
    // Line numbers in the messages count every line of the file, blank ones too: in the first row
    // the good line is 1, the blank one 2 and the bad one 3. The rows take one kind of damage
    // each: text for a number, a missing field, a number out of range, an unknown month, 30
    // February and hour 24.
    struct Case {
        std::string log;
        std::string message;
    } cases[] = {
        {good + "\r\n" + "SUNDEC21 15 20 2026 x 45 12.5 0.3\r\n" + good, "MARLEK.DAT line 3: not a number in the hours field"},
        {good + good + "SUNDEC21 15 20 2026 0 45 12.5\r\n", "MARLEK.DAT line 3: nothing in the surcharge rate field"},
        {good + "SUNDEC21 15 20 70000 0 45 12.5 0.3\n", "MARLEK.DAT line 2: a number out of range in the year field"},
        {good + "SUNDXC21 15 20 2026 0 45 12.5 0.3\r\n", "MARLEK.DAT line 2: not a month name in the month field"},
        {good + "SUNFEB21 15 30 2026 0 45 12.5 0.3\r\n", "MARLEK.DAT line 2: not a day of its month in the day field"},
        {good + "SUNFEB24 15 3 2026 0 45 12.5 0.3\r\n", "MARLEK.DAT line 2: not an hour of the day in the hour field"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        putFile(dir.path + "/MARLEK.DAT", c.log);
        for (const std::vector<std::string>& arguments :
             std::vector<std::vector<std::string>>{{"report"}, {"report", "--total"}, {"report", "--format", "json"}}) {
            CommandResult report = runMarlek(dir.path, arguments);
            EXPECT_EQ(report.status, 106) << c.message;
            // A report must hold back its output until the whole log has been read, since a total
            // over the good lines alone would look complete.
            EXPECT_EQ(report.out, "");
            EXPECT_EQ(report.err, "marlek: " + c.message + "\n");
        }
        // An export writes entries as it goes, so unlike the reports it has output to show before
        // it fails with the same status and message.
        CommandResult csv = runMarlek(dir.path, {"export", "--format", "csv"});
        EXPECT_EQ(csv.status, 106) << c.message;
        EXPECT_EQ(csv.err, "marlek: " + c.message + "\n");
        // Only the row that begins with two good lines in a row has two entries before the damage.
        // In the first row a blank line follows the first good one, so find does not give 0 and
        // the count is 1; its last good line comes after the damage and must not be exported.
        std::size_t goodBefore = c.log.find(good + good) == 0 ? 2 : 1;
        std::string expected = "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n";
        for (std::size_t i = 0; i < goodBefore; ++i) expected += "2026-12-20,21:15,SUN,0,45,12.50,0.30,9.60\r\n";
        EXPECT_EQ(csv.out, expected) << c.message;
        EXPECT_EQ(fileBytes(dir.path + "/MARLEK.DAT"), c.log);
        // Reading takes no lock file into the directory, even when it ends in an error.
        EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"MARLEK.DAT"});
    }
    // The file is named as the data directory names it.
    TempDir dir;
    fs::create_directory(dir.path + "/data");
    putFile(dir.path + "/MARLEK.CFG", "12.5\r\n0.3\r\ndata/\r\n");
    // "4x" starts with a digit but is still refused: the whole field has to be a number, and 4
    // minutes must not be read from it.
    putFile(dir.path + "/data/MARLEK.DAT", "SUNDEC21 15 20 2026 0 4x 12.5 0.3\r\n");
    CommandResult result = runMarlek(dir.path, {"export", "--format", "journal"});
    EXPECT_EQ(result.status, 106);
    EXPECT_EQ(result.err, "marlek: data/MARLEK.DAT line 1: not a number in the minutes field\n");
    // The declarations that come before any entry, as the CSV's header does.
    EXPECT_EQ(result.out, "account expenses:online\naccount liabilities:service\ncommodity $\n    format $1000.00\n\n");
}

// Only a log that is not there at all is an empty one. A link to nothing (a
// log on a disk not mounted), a directory or a FIFO at its name, or a data
// directory that is not there, is an error, never an empty report or export
// that a script would take for a whole one.
TEST(CommandLine, ALogThatCannotBeReadIsNoEmptyLog) {
    // One row: what stands in the log's place, the function that puts it there, and the status and
    // whole standard error that both commands must give. Status 2 is for a link whose target is
    // missing, 5 for something that is not a regular file, and 3 for a data directory that cannot
    // be used.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. It returns void,
        // which the ASSERT_EQ around mkfifo requires. The FIFO has no writer, so a program that
        // simply opened it for reading would wait for ever instead of reporting the error.
        void (*plant)(const std::string& name);
        int status;
        std::string err;
    } cases[] = {
        {"nothing", [](const std::string&) {}, 0, ""},
        {"a link to nothing", [](const std::string& name) { fs::create_symlink("elsewhere/MARLEK.DAT", name); }, 2,
         "marlek: MARLEK.DAT: No such file or directory\nmarlek: Runtime error 002 at followLink MARLEK.DAT.\n"},
        {"a directory", [](const std::string& name) { fs::create_directory(name); }, 5,
         "marlek: MARLEK.DAT: Is a directory\nmarlek: Runtime error 005 at fileExists MARLEK.DAT.\n"},
        {"a FIFO", [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }, 5,
         "marlek: MARLEK.DAT: Is a FIFO, not a file\nmarlek: Runtime error 005 at fileExists MARLEK.DAT.\n"},
    };
    // Here plant is given the path of MARLEK.CFG instead of the log's. The rows either write a
    // configuration that names online/ as the data directory, or put something unreadable in the
    // configuration's own place.
    const Case dataDirectories[] = {
        {"no data directory", [](const std::string& name) { putFile(name, "12.5\r\n0.3\r\nonline/\r\n"); }, 3,
         "marlek: online/MARLEK.DAT: No such file or directory\nmarlek: Runtime error 003 at fileExists online/MARLEK.DAT.\n"},
        {"a file as the data directory",
         [](const std::string& name) {
             putFile(name, "12.5\r\n0.3\r\nonline/\r\n");
             // An empty regular file takes the name where a directory is expected. The path handed
             // in ends in the configuration's name, so parent_path gives the scratch directory.
             putFile(fs::path(name).parent_path().string() + "/online", "");
         },
         3, "marlek: online/MARLEK.DAT: Not a directory\nmarlek: Runtime error 003 at fileExists online/MARLEK.DAT.\n"},
        {"an empty data directory",
         [](const std::string& name) {
             putFile(name, "12.5\r\n0.3\r\nonline/\r\n");
             // The counterpart of the two rows above: the data directory exists and just holds no
             // log, so this is a true empty log and status 0.
             fs::create_directory(fs::path(name).parent_path().string() + "/online");
         },
         0, ""},
        // Rates from a disk not mounted are no reason to price at the defaults.
        {"a link to nothing as MARLEK.CFG",
         [](const std::string& name) { fs::create_symlink("elsewhere/MARLEK.CFG", name); }, 2,
         "marlek: MARLEK.CFG: No such file or directory\nmarlek: Runtime error 002 at followLink MARLEK.CFG.\n"},
        {"a directory as MARLEK.CFG", [](const std::string& name) { fs::create_directory(name); }, 5,
         "marlek: MARLEK.CFG: Is a directory\nmarlek: Runtime error 005 at fileExists MARLEK.CFG.\n"},
    };
    // Plants the row's object under the given name in a new directory, then runs a report and an
    // export on it, as both have to tell a missing log from an unreadable one.
    auto check = [](const Case& c, const std::string& file) {
        TempDir dir;
        c.plant(dir.path + "/" + file);
        // The first element spells out its type because the element type of the list is deduced
        // from it; a bare pair of braces would give nothing to deduce from.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"report"}, {"export", "--format", "journal"}}) {
            CommandResult result = runMarlek(dir.path, arguments);
            EXPECT_EQ(result.status, c.status) << c.what << " " << arguments[0];
            EXPECT_EQ(result.err, c.err) << c.what << " " << arguments[0];
            if (c.status != 0) {
                // The journal's account declarations come before any entry, so an empty output
                // means that the failure was found before the export wrote anything at all. The
                // rows with status 0 are left out because they do print, if only a heading or a
                // declaration.
                EXPECT_EQ(result.out, "") << c.what << " " << arguments[0];
            }
        }
    };
    for (const Case& c : cases) check(c, "MARLEK.DAT");
    for (const Case& c : dataDirectories) check(c, "MARLEK.CFG");
}

// A reader that stops early ends an export by SIGPIPE (status 141, nothing on
// standard error), also when the caller left SIGPIPE ignored, as systemd does
// for its services.
TEST(CommandLine, AReaderThatStopsEarlyEndsTheExportBySigpipe) {
    TempDir dir;
    std::string log;
    // The log has to be long enough that the export is still writing when the reader leaves. A CSV
    // row is 43 bytes, so 3000 of them make about 129000, well over the 65536 bytes a Linux pipe
    // holds by default. A short export would fit in the pipe and end with status 0.
    for (int i = 0; i < 3000; ++i) log += "SUNDEC21 15 20 2026 0 45  1.2500000000E+01  3.0000000000E-01\r\n";
    putFile(dir.path + "/MARLEK.DAT", log);
    // "-" gives the signal its default action and '' makes the shell ignore it. An ignored signal
    // stays ignored across exec, so in the second round the program itself has to restore the
    // default to be ended by it.
    for (const char* disposition : {"-", "''"}) {
        CommandRun run;
        // This needs bash, not plain sh, for PIPESTATUS: the pipeline's own status is that of
        // head, and the program's is element 0. The path of the program goes in as $0, so it needs
        // no quoting inside the script.
        run.arguments = {"/bin/bash", "-c",
                         std::string("trap ") + disposition +
                             " PIPE; \"$0\" export --format csv | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}",
                         marlekBinary()};
        run.directory = dir.path;
        CommandResult result = runCommand(run);
        // A shell reports death by a signal as 128 plus its number, and SIGPIPE is 13.
        EXPECT_EQ(result.status, 141) << "trap " << disposition;
        EXPECT_EQ(result.err, "") << "trap " << disposition;
    }
}

// Output that cannot be written is an error, never a success.
TEST(CommandLine, AFullOutputIsARuntimeError) {
    TempDir dir;
    putFile(dir.path + "/MARLEK.DAT", fixtureLog);
    CommandRun run;
    // Writes to /dev/full fail as on a full disk. exec puts the program in the shell's place, so
    // the status that comes back is the program's own.
    run.arguments = {"/bin/sh", "-c", "exec \"$0\" export --format csv > /dev/full", marlekBinary()};
    run.directory = dir.path;
    CommandResult result = runCommand(run);
    // The log is a good one that exports with status 0 elsewhere, so the 101 can only come from
    // the failed write.
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.err, "marlek: Runtime error 101 at write standard output.\n");
}

}  // namespace

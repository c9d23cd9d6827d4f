// `marlek check` end to end at set times (faketime): the billing month that
// holds the day, for months that start on the 1st, the 14th and the days a
// February lacks, in a year of 28 and one of 29; the course on the first and
// the last day of a month; the statuses at their edges to the cent; and what
// is left against a hand count.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "testing/scratch_directory.h"

namespace {

const char* const fakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// At the default rates, $12.80 an hour: 0:01 is $0.21, 0:15 $3.20, 0:30
// $6.40, 0:45 $9.60, 1:00 $12.80.
std::string entry(const char* names, int day, int year, int hours, int minutes) {
    return std::string(names) + "10 0 " + std::to_string(day) + " " + std::to_string(year) + " " +
           std::to_string(hours) + " " + std::to_string(minutes) + "  1.2500000000E+01  3.0000000000E-01\r\n";
}

const std::string monthEnds = entry("THUJAN", 28, 2027, 1, 0) + entry("FRIJAN", 29, 2027, 0, 30) +
                              entry("SATJAN", 30, 2027, 0, 15) + entry("SUNJAN", 31, 2027, 0, 45) +
                              entry("SATFEB", 27, 2027, 0, 1) + entry("SUNFEB", 28, 2027, 1, 0) +
                              entry("MONMAR", 1, 2027, 0, 30) + entry("MONJAN", 31, 2028, 0, 15) +
                              entry("MONFEB", 28, 2028, 0, 45) + entry("TUEFEB", 29, 2028, 1, 0) +
                              entry("WEDMAR", 1, 2028, 0, 30);

CommandResult checkAt(const std::string& directory, const std::string& now, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"check"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return runMarlek(directory, arguments,
                     {std::string("LD_PRELOAD=") + fakeTimeLibrary, "FAKETIME=@" + now, "TZ=UTC"});
}

struct MonthCase {
    const char* now;
    const char* starts;  // nullptr: calendar months
    const char* line;
    int status;
};

// The month of each day, the spend of its entries (those after today's hour
// too), the course carried over its days, and the status against $40.00.
TEST(Allowance, BillingMonthsAcrossFebruaries) {
    TempDir dir;
    putFile(dir.path + "/MARLEK.DAT", monthEnds);
    const MonthCase cases[] = {
        // Calendar months: February's last day, of 28 and of 29.
        {"2027-02-28 23:59:00", nullptr, "$13.01 of $40.00 (32%), on course for $13.01 by 2027-02-28 (estimate)", 0},
        {"2028-02-29 08:00:00", "1", "$22.40 of $40.00 (56%), on course for $22.40 by 2028-02-29 (estimate)", 0},
        {"2027-03-01 00:00:00", nullptr, "$6.40 of $40.00 (16%), on course for $198.40 by 2027-03-31 (estimate)", 0},
        // From the 14th: January 14 to February 13, $32.00, 80% on the dot.
        {"2027-02-13 12:00:00", "14", "$32.00 of $40.00 (80%), on course for $32.00 by 2027-02-13 (estimate)", 1},
        {"2027-02-14 00:00:00", "14", "$19.41 of $40.00 (48%), on course for $543.48 by 2027-03-13 (estimate)", 0},
        // From the 29th: in 2027 February 28 starts the month, in 2028 the 29th.
        {"2027-02-27 12:00:00", "29", "$19.41 of $40.00 (48%), on course for $19.41 by 2027-02-27 (estimate)", 0},
        {"2027-02-28 12:00:00", "29", "$19.20 of $40.00 (48%), on course for $556.80 by 2027-03-28 (estimate)", 0},
        {"2028-02-28 12:00:00", "29", "$12.80 of $40.00 (32%), on course for $12.80 by 2028-02-28 (estimate)", 0},
        {"2028-02-29 12:00:00", "29", "$19.20 of $40.00 (48%), on course for $556.80 by 2028-03-28 (estimate)", 0},
        // From the 30th: the last day of February starts it in both years.
        {"2027-02-27 12:00:00", "30", "$13.01 of $40.00 (32%), on course for $13.01 by 2027-02-27 (estimate)", 0},
        {"2028-02-29 12:00:00", "30", "$19.20 of $40.00 (48%), on course for $576.00 by 2028-03-29 (estimate)", 0},
        {"2028-02-28 12:00:00", "30", "$12.80 of $40.00 (32%), on course for $12.80 by 2028-02-28 (estimate)", 0},
        // From the 31st: January 31 to February 27 or 28, then to March 30.
        {"2027-01-31 12:00:00", "31", "$9.81 of $40.00 (24%), on course for $274.68 by 2027-02-27 (estimate)", 0},
        {"2027-03-30 12:00:00", "31", "$19.20 of $40.00 (48%), on course for $19.20 by 2027-03-30 (estimate)", 0},
        {"2028-01-31 12:00:00", "31", "$12.80 of $40.00 (32%), on course for $371.20 by 2028-02-28 (estimate)", 0},
        {"2028-02-29 12:00:00", "31", "$19.20 of $40.00 (48%), on course for $595.20 by 2028-03-30 (estimate)", 0},
    };
    for (const MonthCase& c : cases) {
        std::vector<std::string> options = {"--limit", "40"};
        if (c.starts != nullptr) options.insert(options.end(), {"--month-starts", c.starts});
        CommandResult result = checkAt(dir.path, c.now, options);
        const std::string shown = std::string(c.now) + " from " + (c.starts ? c.starts : "-");
        EXPECT_EQ(result.out, std::string(c.line) + "\n") << shown;
        EXPECT_EQ(result.status, c.status) << shown;
        EXPECT_EQ(result.err, "") << shown;
    }
    EXPECT_EQ(fileBytes(dir.path + "/MARLEK.DAT"), monthEnds);
    EXPECT_EQ(directoryNames(dir.path), std::vector<std::string>{"MARLEK.DAT"});
}

// $32.00 spent: the warning and the limit each to the cent, and --warn.
TEST(Allowance, StatusesAtTheirEdges) {
    TempDir dir;
    putFile(dir.path + "/MARLEK.DAT", monthEnds);
    struct Case {
        std::vector<std::string> options;
        int status;
        const char* line;
    } cases[] = {
        {{"--limit", "40.01"}, 0, "$32.00 of $40.01 (79%)"},
        {{"--limit", "40"}, 1, "$32.00 of $40.00 (80%)"},
        {{"--limit", "32.01"}, 1, "$32.00 of $32.01 (99%)"},
        {{"--limit", "32.00"}, 10, "$32.00 of $32.00 (100%)"},
        {{"--limit", "31.99"}, 10, "$32.00 of $31.99 (100%)"},
        {{"--limit", "3"}, 10, "$32.00 of $3.00 (1066%)"},
        {{"--limit", "40", "--warn", "81"}, 0, "$32.00 of $40.00 (80%)"},
        {{"--limit", "64", "--warn", "50"}, 1, "$32.00 of $64.00 (50%)"},
        {{"--limit", "64.01", "--warn", "50"}, 0, "$32.00 of $64.01 (49%)"},
        {{"--limit", "32.01", "--warn", "100"}, 0, "$32.00 of $32.01 (99%)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--month-starts", "14"});
        CommandResult result = checkAt(dir.path, "2027-02-13 12:00:00", options);
        EXPECT_EQ(result.status, c.status) << c.line;
        EXPECT_EQ(result.out.substr(0, result.out.find(',')), c.line);
        EXPECT_EQ(result.err, "");
    }
}

// What is left, at the rates of MARLEK.CFG (not the log's): $8.00 at $2.55
// an hour buys 188 minutes ($7.99; 189 would be $8.03), 11280 seconds; at
// $12.80, 37 minutes ($7.89; 38 would be $8.11). Once spent, nothing.
TEST(Allowance, RemainingAgainstAHandCount) {
    TempDir dir;
    putFile(dir.path + "/MARLEK.DAT", monthEnds);
    struct Case {
        const char* configuration;  // nullptr: none, the default rates
        const char* limit;
        const char* what;
        const char* out;
        int status;
    } cases[] = {
        {"2.5\r\n0.05\r\n\r\n", "40", "minutes", "188\n", 1},
        {"2.5\r\n0.05\r\n\r\n", "40", "seconds", "11280\n", 1},
        {"2.5\r\n0.05\r\n\r\n", "40", "amount", "8.00\n", 1},
        {nullptr, "40", "minutes", "37\n", 1},
        {nullptr, "40", "seconds", "2220\n", 1},
        {nullptr, "100", "amount", "68.00\n", 0},
        {nullptr, "32", "seconds", "0\n", 10},
        {nullptr, "32", "amount", "0.00\n", 10},
        {nullptr, "20", "minutes", "0\n", 10},
        // Free time on line buys without end; the count stays a 32-bit number.
        {"0\r\n0\r\n\r\n", "40", "seconds", "2147483640\n", 1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path + "/MARLEK.CFG");
        if (c.configuration != nullptr) putFile(dir.path + "/MARLEK.CFG", c.configuration);
        CommandResult result = checkAt(dir.path, "2027-02-13 12:00:00",
                                       {"--limit", c.limit, "--month-starts", "14", "--remaining", c.what});
        EXPECT_EQ(result.out, c.out) << c.limit << " " << c.what;
        EXPECT_EQ(result.status, c.status) << c.limit << " " << c.what;
        EXPECT_EQ(result.err, "");
    }
}

// No log is nothing spent; a damaged line of the billing month's months (of
// any year), or one that names no month, ends the check with 106 and the
// report's message, and a runtime error with its own number, never a status
// that reads as a finding. A damaged line that names another month is passed
// by its line end, as the status bar passes it: report catches it.
TEST(Allowance, NoLogAndFailures) {
    TempDir dir;
    CommandResult none = checkAt(dir.path, "2026-12-20 12:00:00", {"--limit", "40"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "$0.00 of $40.00 (0%), on course for $0.00 by 2026-12-31 (estimate)\n");
    EXPECT_TRUE(directoryNames(dir.path).empty());
    putFile(dir.path + "/MARLEK.DAT", monthEnds + entry("SUNDXC", 20, 2026, 0, 5));
    CommandResult damaged = checkAt(dir.path, "2027-02-13 12:00:00", {"--limit", "40"});
    EXPECT_EQ(damaged.status, 106);
    EXPECT_EQ(damaged.out, "");
    EXPECT_EQ(damaged.err, "marlek: MARLEK.DAT line 12: not a month name in the month field\n");
    putFile(dir.path + "/MARLEK.DAT", entry("SUNDEC", 20, 2026, 0, 5) + "SUNFEB10 0 20 2028 0 x 12.5 0.3\r\n");
    damaged = checkAt(dir.path, "2027-02-13 12:00:00", {"--limit", "40", "--remaining", "seconds"});
    EXPECT_EQ(damaged.status, 106);
    EXPECT_EQ(damaged.err, "marlek: MARLEK.DAT line 2: not a number in the minutes field\n");
    putFile(dir.path + "/MARLEK.DAT", "SUNDEC10 0 20 2026 0 x 12.5 0.3\r\n" + entry("SATFEB", 13, 2027, 0, 5));
    CommandResult passed = checkAt(dir.path, "2027-02-13 12:00:00", {"--limit", "40"});
    EXPECT_EQ(passed.status, 0);
    EXPECT_EQ(passed.out, "$1.07 of $40.00 (2%), on course for $2.30 by 2027-02-28 (estimate)\n");
    EXPECT_EQ(runMarlek(dir.path, {"report"}).status, 106);
    putFile(dir.path + "/MARLEK.CFG", "12.5\r\n0.3\r\nnosuch/\r\n");
    CommandResult missing = checkAt(dir.path, "2027-02-13 12:00:00", {"--limit", "40"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err,
              "marlek: nosuch/MARLEK.DAT: No such file or directory\n"
              "marlek: Runtime error 003 at fileExists nosuch/MARLEK.DAT.\n");
    std::filesystem::remove(dir.path + "/MARLEK.CFG");
    std::filesystem::remove(dir.path + "/MARLEK.DAT");
    std::filesystem::create_directory(dir.path + "/MARLEK.DAT");
    CommandResult directory = checkAt(dir.path, "2027-02-13 12:00:00", {"--limit", "40"});
    EXPECT_EQ(directory.status, 5);
    EXPECT_EQ(directory.out, "");
}

CommandResult marlekAt(const std::string& directory, const std::string& now, const std::vector<std::string>& arguments) {
    return runMarlek(directory, arguments, {std::string("LD_PRELOAD=") + fakeTimeLibrary, "FAKETIME=@" + now, "TZ=UTC"});
}

CommandResult jq(const std::string& filter, const std::string& input) {
    CommandRun run;
    run.arguments = {"jq", "-c", filter};
    run.input = input;
    return runCommand(run);
}

// A session open since 11:00, 41 minutes 30 seconds later: 0:42 on line,
// $8.96, on top of the $32.00 of January 14 to February 13; one of an
// earlier boot adds nothing.
TEST(Allowance, AnOpenSessionCountsAtItsRunningCost) {
    TempDir dir;
    putFile(dir.path + "/MARLEK.DAT", monthEnds);
    ASSERT_EQ(marlekAt(dir.path, "2027-02-13 11:00:00", {"start"}).status, 0);
    const std::string later = "2027-02-13 11:41:30";
    struct Case {
        std::vector<std::string> options;
        std::string out;
        int status;
    } cases[] = {
        {{"--limit", "40"}, "$40.96 of $40.00 (102%), on course for $40.96 by 2027-02-13 (estimate)\n", 10},
        {{"--limit", "50"}, "$40.96 of $50.00 (81%), on course for $40.96 by 2027-02-13 (estimate)\n", 1},
        {{"--limit", "50", "--remaining", "amount"}, "9.04\n", 1},
        // $9.04 buys 42 minutes more ($8.96; 43 would be $9.17).
        {{"--limit", "50", "--remaining", "minutes"}, "42\n", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"check", "--month-starts", "14"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CommandResult result = marlekAt(dir.path, later, arguments);
        EXPECT_EQ(result.out, c.out) << c.options[1];
        EXPECT_EQ(result.status, c.status) << c.options[1];
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), monthEnds);
    // Opened in another boot: never billed to now.
    putFile(dir.path + "/MARLEK.ON", "- 2027-02-13T11:00:00+00:00 00000000-0000-0000-0000-000000000000\r\n");
    CommandResult stale = marlekAt(dir.path, later, {"check", "--month-starts", "14", "--limit", "40"});
    EXPECT_EQ(stale.out, "$32.00 of $40.00 (80%), on course for $32.00 by 2027-02-13 (estimate)\n");
    EXPECT_EQ(stale.status, 1);
}

// status --limit: the allowance after the month on the line, and in the JSON
// a percentage, the figures, and the class warning or critical past the
// warning or the limit, read by jq.
TEST(Allowance, TheStatusLineWithAnAllowance) {
    TempDir dir;
    putFile(dir.path + "/MARLEK.DAT", monthEnds);
    ASSERT_EQ(marlekAt(dir.path, "2027-02-13 11:00:00", {"start"}).status, 0);
    const std::string later = "2027-02-13 11:41:30";
    CommandResult line = marlekAt(dir.path, later, {"status", "--limit", "50", "--month-starts", "14"});
    EXPECT_EQ(line.status, 0) << line.err;
    // The month is the calendar month's, as the main screen counts it.
    EXPECT_EQ(line.out, "on line 0:42 $8.96 | month $13.01 | $40.96 of $50.00 (81%)\n");
    EXPECT_EQ(line.err, "");
    struct Case {
        std::vector<std::string> options;
        std::string figures;  // what jq makes of the object
    } cases[] = {
        {{"--limit", "50", "--month-starts", "14"},
         "[\"warning\",81,40.96,50,9.04,40.96,\"2027-01-14\",\"2027-02-13\",\"warning\"]"},
        {{"--limit", "40.96", "--month-starts", "14"},
         "[\"critical\",100,40.96,40.96,0,40.96,\"2027-01-14\",\"2027-02-13\",\"reached\"]"},
        // 40.96% is at a warning of 40%, below one of 41%.
        {{"--limit", "100", "--month-starts", "14", "--warn", "40"},
         "[\"warning\",40,40.96,100,59.04,40.96,\"2027-01-14\",\"2027-02-13\",\"warning\"]"},
        {{"--limit", "100", "--month-starts", "14", "--warn", "41"},
         "[\"online\",40,40.96,100,59.04,40.96,\"2027-01-14\",\"2027-02-13\",\"below\"]"},
        {{"--limit", "100", "--month-starts", "14"},
         "[\"online\",40,40.96,100,59.04,40.96,\"2027-01-14\",\"2027-02-13\",\"below\"]"},
        // Calendar months: February so far, and on course over its 28 days.
        {{"--limit", "100"}, "[\"online\",21,21.97,100,78.03,47.32,\"2027-02-01\",\"2027-02-28\",\"below\"]"},
    };
    const std::string filter =
        "[.class, .percentage, .allowance.spent, .allowance.limit, .allowance.remaining, .allowance.course, "
        ".allowance.from, .allowance.to, .allowance.state]";
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"status", "--format", "json"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CommandResult json = marlekAt(dir.path, later, arguments);
        ASSERT_EQ(json.status, 0) << json.err;
        CommandResult read = jq(filter, json.out);
        EXPECT_EQ(read.status, 0) << read.err << json.out;
        EXPECT_EQ(read.out, c.figures + "\n") << c.options[1] << " " << json.out;
    }
    // Without --limit the object is as before: no allowance in it.
    CommandResult plain = marlekAt(dir.path, later, {"status", "--format", "json"});
    EXPECT_EQ(jq("[.class, has(\"percentage\"), has(\"allowance\")]", plain.out).out, "[\"online\",false,false]\n");
    // --warn and --month-starts want --limit; nothing is read or written.
    CommandResult usage = marlekAt(dir.path, later, {"status", "--warn", "90"});
    EXPECT_EQ(usage.status, 64);
    EXPECT_EQ(usage.err.substr(0, usage.err.find('\n')), "marlek: status: --warn and --month-starts are for --limit");
}

}  // namespace

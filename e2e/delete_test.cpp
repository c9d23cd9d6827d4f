// `marlek delete` end to end: each choice and what it prints, equal entries
// of which one goes, a choice that matches nothing, a damaged log, deletes
// while the full-screen program records, and the program killed at each file
// operation of a delete.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "e2e/reliability_logs.h"
#include "e2e/reliability_strace.h"
#include "testing/example_entries.h"
#include "testing/scratch_directory.h"

namespace {

// Wednesday 1 January 1992 to Friday 3: two entries of one stamp on the 2nd,
// two equal ones on the 3rd.
const std::string first = logLineOf({.weekday = "WED", .day = 1, .hour = 9, .minute = 0, .hoursOnLine = 0});
const std::string second = logLineOf({.weekday = "THU", .day = 2, .hour = 10, .minute = 0, .hoursOnLine = 1, .minutesOnLine = 0});
const std::string third = logLineOf({.weekday = "THU", .day = 2, .hour = 10, .minute = 0, .hoursOnLine = 0, .minutesOnLine = 45});
const std::string fourth = logLineOf({});
const std::string smallLog = first + second + third + fourth + fourth;

const std::string firstRow = "- 09:00a   WED 01 JAN 92   00:30   $   6.40\n";
const std::string secondRow = "- 10:00a   THU 02 JAN 92   01:00   $  12.80\n";
const std::string thirdRow = "- 10:00a   THU 02 JAN 92   00:45   $   9.60\n";
const std::string fourthRow = "- 02:05p   FRI 03 JAN 92   01:30   $  19.20\n";

TEST(Delete, EachChoice) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string logAfter;  // empty: no log left
    } cases[] = {
        // Of two equal latest entries, one.
        {{"--last"}, 0, fourthRow + "1 removed\n", first + second + third + fourth},
        {{"--at", "1992-01-02 10:00"}, 0, secondRow + thirdRow + "2 removed\n", first + fourth + fourth},
        {{"--at", "1992-01-02T10:00:59", "--time", "0:45"}, 0, thirdRow + "1 removed\n", first + second + fourth + fourth},
        {{"--at", "1992-01-02 10:00", "--time", "60"}, 0, secondRow + "1 removed\n", first + third + fourth + fourth},
        {{"--at", "1992-01-03 14:05"}, 0, fourthRow + fourthRow + "2 removed\n", first + second + third},
        {{"--from", "1992-01-01", "--to", "1992-01-02"}, 0, firstRow + secondRow + thirdRow + "3 removed\n",
         fourth + fourth},
        {{"--to=1992-01-03", "--from=1991-12-31"}, 0, firstRow + secondRow + thirdRow + fourthRow + fourthRow + "5 removed\n",
         ""},
        // Nothing matched: status 1, nothing written.
        {{"--at", "1992-01-02 10:01"}, 1, "0 removed\n", smallLog},
        {{"--at", "1992-01-02 10:00", "--time", "0:46"}, 1, "0 removed\n", smallLog},
        {{"--from", "1992-01-04", "--to", "1992-12-31"}, 1, "0 removed\n", smallLog},
    };
    for (const Case& c : cases) {
        TempDir dir;
        putFile(dir.path + "/MARLEK.DAT", smallLog);
        std::vector<std::string> arguments = {"delete"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const std::string shown = c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : "");
        CommandResult result = runMarlek(dir.path, arguments);
        EXPECT_EQ(result.status, c.status) << shown << result.err;
        EXPECT_EQ(result.out, c.out) << shown;
        EXPECT_EQ(result.err, "") << shown;
        if (c.logAfter.empty()) {
            EXPECT_FALSE(fileExists(dir.path + "/MARLEK.DAT")) << shown;
        } else {
            EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), c.logAfter) << shown;
        }
        EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT")) << shown;

        // A dry run prints the same and leaves every file, the lock's too.
        TempDir dry;
        putFile(dry.path + "/MARLEK.DAT", smallLog);
        arguments.insert(arguments.begin() + 1, "--dry-run");
        CommandResult look = runMarlek(dry.path, arguments);
        EXPECT_EQ(look.status, c.status) << "--dry-run " << shown;
        EXPECT_EQ(look.out, c.out) << "--dry-run " << shown;
        EXPECT_EQ(readFileBytes(dry.path + "/MARLEK.DAT"), smallLog);
        EXPECT_EQ(directoryNames(dry.path), std::vector<std::string>{"MARLEK.DAT"}) << shown;
    }
    // No log: nothing matched, and nothing made, not even the lock.
    TempDir empty;
    CommandResult none = runMarlek(empty.path, {"delete", "--last"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "0 removed\n");
    EXPECT_TRUE(directoryNames(empty.path).empty());
}

// A damaged line anywhere ends a delete with 106 and the report's message,
// with nothing written; a dry run likewise.
TEST(Delete, ADamagedLogIsLeftAsItWas) {
    const struct {
        std::string log;
        std::string message;
    } cases[] = {
        {smallLog + "FRIJAN14 5 3 1992 1 x 12.5 0.3\r\n", "MARLEK.DAT line 6: not a number in the minutes field"},
        {first + "FRIJAX14 5 3 1992 1 30 12.5 0.3\r\n" + second, "MARLEK.DAT line 2: not a month name in the month field"},
        {first + "FRIFEB14 5 30 1992 1 30 12.5 0.3\r\n", "MARLEK.DAT line 2: not a day of its month in the day field"},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::string>& arguments :
             std::vector<std::vector<std::string>>{{"delete", "--last"},
                                                   {"delete", "--dry-run", "--at", "1992-01-01 09:00"},
                                                   {"delete", "--from", "1992-01-01", "--to", "1992-01-01"}}) {
            TempDir dir;
            putFile(dir.path + "/MARLEK.DAT", c.log);
            CommandResult result = runMarlek(dir.path, arguments);
            EXPECT_EQ(result.status, 106) << c.message << " " << arguments[1];
            EXPECT_EQ(result.out, "") << c.message;
            EXPECT_EQ(result.err, "marlek: " + c.message + "\n") << arguments[1];
            EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), c.log);
            EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT"));
        }
    }
}

// The stamp of line i of bigLogLines, as --at takes it.
std::string stampOfBigLogLine(int i) {
    using namespace std::chrono;
    const year_month_day date{sys_days{year{1989} / January / 1} + days{i / 4}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), 8 + 3 * (i % 4), (i * 7) % 60);
    return text;
}

// Deletes started as the full-screen program records, round after round,
// each under the lock: every recording is in the log, exactly the entries
// chosen are gone, and every other line stays in its order.
TEST(Delete, WhileTheFullScreenProgramRecordsNothingElseIsLost) {
    TempDir dir;
    const std::vector<std::string> before = bigLogLines(40000);
    writeFileBytes(dir.path + "/MARLEK.DAT", joinedLines(before));
    Session a;
    ASSERT_TRUE(startSession(a, dir.path));
    constexpr int rounds = 8;
    std::vector<CommandResult> deletes(rounds);
    std::multiset<std::string> recorded;
    std::set<std::string> deleted;
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(typeKeys(a, std::to_string(round + 1) + "11"));
        const int line = 1000 + 4000 * round + round % 4;
        deleted.insert(before[static_cast<std::size_t>(line)]);
        std::thread deleter([&, round, line] {
            deletes[static_cast<std::size_t>(round)] = runMarlek(dir.path, {"delete", "--at", stampOfBigLogLine(line)});
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * (round % 4)));
        sendKeys(a, key::enter);
        deleter.join();
        ASSERT_TRUE(waitQuiet(a));
        recorded.insert(logLineOf({.hoursOnLine = round + 1, .minutesOnLine = 11}));
    }
    for (const CommandResult& result : deletes) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.substr(result.out.find('\n') + 1), "1 removed\n");
    }
    std::multiset<std::string> found;
    std::vector<std::string> old;
    const std::string after = readFileBytes(dir.path + "/MARLEK.DAT");
    for (std::size_t from = 0; from < after.size();) {
        const std::size_t end = after.find('\n', from) + 1;
        const std::string line = after.substr(from, end - from);
        (recorded.count(line) != 0 ? found.insert(line), void() : old.push_back(line));
        from = end;
    }
    EXPECT_EQ(found, recorded);
    std::vector<std::string> kept;
    for (const std::string& line : before)
        if (deleted.count(line) == 0) kept.push_back(line);
    EXPECT_EQ(old, kept);
    EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT"));
}

// The program killed (SIGKILL, by strace) at each file operation of a
// delete of the latest entry of a log of thousands of lines: the log is the
// old one or the new, byte for byte, and reads; when it is the new one, the
// row of what went was printed before.
TEST(Delete, KilledAtEachFileOperationLeavesTheOldLogOrTheNew) {
    const std::vector<std::string> lines = bigLogLines(5000);
    const std::string before = joinedLines(lines);
    const std::string after = joinedLines(std::vector<std::string>(lines.begin(), lines.end() - 1));
    const std::string calls = std::string(fileCalls) + ",pread64,pwrite64";
    auto traced = [&](const std::string& dir, const std::string& inject, const std::string& traceFile) {
        CommandRun run;
        run.arguments = {"/usr/bin/strace", "-qq", "-o", traceFile, "-e", "trace=" + calls};
        if (!inject.empty()) run.arguments.insert(run.arguments.end(), {"-e", "inject=" + inject});
        for (const std::string& path : tracedPaths(dir, {"MARLEK.DAT", "SORTFILE.DAT"}))
            run.arguments.insert(run.arguments.end(), {"-P", path});
        run.arguments.insert(run.arguments.end(), {marlekBinary(), "delete", "--last"});
        run.directory = dir;
        return runCommand(run);
    };
    std::vector<std::string> made;
    {
        TempDir dir;
        writeFileBytes(dir.path + "/MARLEK.DAT", before);
        const std::string traceFile = dir.path + "/../" + std::to_string(::getpid()) + "-delete.trace";
        CommandResult clean = traced(dir.path, "", traceFile);
        ASSERT_EQ(clean.status, 0) << clean.err;
        ASSERT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), after);
        made = tracedCalls(traceFile);
        std::filesystem::remove(traceFile);
    }
    ASSERT_GT(made.size(), 8u);
    const std::vector<int> nth = occurrences(made);
    int oldKept = 0, newKept = 0;
    for (int i : sweepPoints(static_cast<int>(made.size()), 60, 2)) {
        SCOPED_TRACE("SIGKILL at operation " + std::to_string(i + 1) + " of " + std::to_string(made.size()) + ", " +
                     made[static_cast<std::size_t>(i)]);
        TempDir dir;
        writeFileBytes(dir.path + "/MARLEK.DAT", before);
        CommandResult killed = traced(dir.path,
                                      made[static_cast<std::size_t>(i)] + ":signal=SIGKILL:when=" +
                                          std::to_string(nth[static_cast<std::size_t>(i)]),
                                      "/dev/null");
        EXPECT_EQ(killed.status, 128 + 9);
        const std::string now = readFileBytes(dir.path + "/MARLEK.DAT");
        ASSERT_TRUE(now == before || now == after) << now.size() << " bytes";
        if (now == after) {
            EXPECT_EQ(killed.out.substr(0, 2), "- ") << "removed before its row was printed";
            ++newKept;
        } else {
            ++oldKept;
        }
        for (const std::string& name : directoryNames(dir.path))
            EXPECT_TRUE(name == "MARLEK.DAT" || name == "SORTFILE.DAT" || name == "MARLEK.LCK") << name;
        CommandResult reads = runMarlek(dir.path, {"report", "--total"});
        EXPECT_EQ(reads.status, 0) << reads.err;
    }
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(newKept, 0);
}

}  // namespace

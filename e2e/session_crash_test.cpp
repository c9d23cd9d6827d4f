// Crash safety of the sessions: start and stop are killed (SIGKILL,
// injected by strace) at each of their file operations in turn, on a log of
// thousands of lines. After every kill the session is still open, or marked
// by the stop cut short, or gone with its entries in the log, never gone
// without them nor in the log and open; the log is the old one or the new
// one, byte for byte. The next commands then read the files, finish the
// stop, and never record it twice.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "e2e/reliability_logs.h"
#include "e2e/reliability_strace.h"
#include "testing/case_names.h"
#include "testing/example_entries.h"

namespace {

const char* const fakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// Every run starts its clock here: 41:30 after the unnamed session's start.
const std::vector<std::string> clock = {std::string("LD_PRELOAD=") + fakeTimeLibrary,
                                        "FAKETIME=@2026-11-28 21:57:10", "TZ=Europe/Berlin"};

std::string bootId() {
    std::string boot = readFileBytes("/proc/sys/kernel/random/boot_id");
    while (!boot.empty() && boot.back() == '\n') boot.pop_back();
    return boot;
}

std::string sessionLine(const std::string& id, const std::string& start, const std::string& minutes = "") {
    return id + " " + start + " " + bootId() + (minutes.empty() ? "" : " " + minutes) + "\r\n";
}

std::string entryOf(const char* weekday, int day, int hour, int minute, int hours, int minutes) {
    return logLineOf({.weekday = weekday, .day = day, .month = "NOV", .year = 2026, .hour = hour,
                      .minute = minute, .hoursOnLine = hours, .minutesOnLine = minutes});
}

struct Workload {
    const char* name;
    std::vector<std::string> arguments;
    std::string sessions;  // MARLEK.ON before
    std::string marked;    // as a stop cut short leaves it; empty for a start
    std::string after;     // MARLEK.ON after; empty: none
    std::string recorded;  // the lines the log gains
};

const std::string wg0 = sessionLine("wg0", "2026-11-28T21:00:00+01:00");
const std::string unnamed = sessionLine("-", "2026-11-28T21:15:40+01:00");
const std::string week = sessionLine("-", "2026-11-20T08:00:00+01:00");

const Workload workloads[] = {
    {"stop of the only session", {"stop"}, unnamed, sessionLine("-", "2026-11-28T21:15:40+01:00", "42"), "",
     entryOf("SAT", 28, 21, 15, 0, 42)},
    {"stop of one of two", {"stop"}, wg0 + unnamed,
     wg0 + sessionLine("-", "2026-11-28T21:15:40+01:00", "42"), wg0, entryOf("SAT", 28, 21, 15, 0, 42)},
    // 205:58 in three entries, put in by one rewrite.
    {"stop of 100 hours and more", {"stop"}, week, sessionLine("-", "2026-11-20T08:00:00+01:00", "12358"), "",
     entryOf("FRI", 20, 8, 0, 99, 59) + entryOf("TUE", 24, 11, 59, 99, 59) + entryOf("SAT", 28, 15, 58, 6, 0)},
    {"start beside another", {"start"}, wg0, "", wg0 + sessionLine("-", "2026-11-28T21:57:10+01:00"), ""},
    {"start of the first", {"start"}, "", "", sessionLine("-", "2026-11-28T21:57:10+01:00"), ""},
};

struct Files {
    std::string log, sessions;
    bool operator==(const Files&) const = default;
    friend void PrintTo(const Files& files, std::ostream* out) {
        *out << files.log.size() << " bytes of log, MARLEK.ON \"" << files.sessions << "\"";
    }
};

Files filesIn(const std::string& dir) {
    const std::string on = dir + "/MARLEK.ON";
    return {readFileBytes(dir + "/MARLEK.DAT"), fileExists(on) ? readFileBytes(on) : ""};
}

void layOut(const std::string& dir, const std::string& log, const Workload& w) {
    writeFileBytes(dir + "/MARLEK.DAT", log);
    if (!w.sessions.empty()) writeFileBytes(dir + "/MARLEK.ON", w.sessions);
}

const std::vector<std::string> names = {"MARLEK.DAT", "SORTFILE.DAT", "MARLEK.ON", "SESSIONS.TMP", "MARLEK.LCK"};

CommandResult traced(const std::string& dir, const Workload& w, const std::string& calls,
                     const std::string& inject, const std::string& traceFile) {
    CommandRun run;
    // On one core marlek reads the log in one thread, so that its calls
    // keep one order and inject's when= (counted per thread) counts them all.
    run.arguments = {"taskset", "-c", "0", "strace", "-f", "-o", traceFile, "-e", "trace=" + calls};
    if (!inject.empty()) run.arguments.insert(run.arguments.end(), {"-e", "inject=" + inject});
    for (const std::string& path : tracedPaths(dir, names)) run.arguments.insert(run.arguments.end(), {"-P", path});
    run.arguments.push_back(marlekBinary());
    run.arguments.insert(run.arguments.end(), w.arguments.begin(), w.arguments.end());
    run.directory = dir;
    run.environment = clock;
    return runCommand(run);
}

struct SessionCrash : testing::TestWithParam<Workload> {};

TEST_P(SessionCrash, KilledAtEachFileOperationNeitherLosesNorDoubles) {
    const Workload& w = GetParam();
    const std::string before = joinedLines(bigLogLines(5000));
    const Files old{before, w.sessions};
    const Files done{before + w.recorded, w.after};

    std::vector<std::string> calls;
    {
        TempDir dir;
        layOut(dir.path, before, w);
        const std::string trace = dir.path + "/../" + std::to_string(::getpid()) + "-session.trace";
        CommandResult clean = traced(dir.path, w, fileCalls, "", trace);
        ASSERT_EQ(clean.status, 0) << clean.err;
        calls = tracedCalls(trace);
        std::remove(trace.c_str());
        ASSERT_EQ(filesIn(dir.path), done);
    }
    ASSERT_GT(calls.size(), 5u) << "strace saw too few file operations";
    const std::vector<int> nth = occurrences(calls);

    std::map<std::string, int> left;
    for (int i : sweepPoints(static_cast<int>(calls.size()), 40, 3)) {
        SCOPED_TRACE(std::string(w.name) + ": SIGKILL at operation " + std::to_string(i + 1) + " of " +
                     std::to_string(calls.size()) + ", " + calls[i] + " #" + std::to_string(nth[i]));
        TempDir dir;
        layOut(dir.path, before, w);
        CommandResult killed =
            traced(dir.path, w, calls[i], calls[i] + ":signal=SIGKILL:when=" + std::to_string(nth[i]), "/dev/null");
        EXPECT_EQ(killed.status, 137) << killed.err;

        // What the kill left: the old files, the new ones, or a stop marked
        // with either log; never the entry in the log and the session open,
        // nor the session gone without it.
        const Files now = filesIn(dir.path);
        const bool oldLog = now.log == old.log, newLog = now.log == done.log;
        EXPECT_TRUE(oldLog || newLog) << "the log is neither the old nor the new one: " << now.log.size()
                                      << " bytes";
        const bool marked = !w.marked.empty() && now.sessions == w.marked;
        if (oldLog) {
            EXPECT_TRUE(now.sessions == old.sessions || marked || w.recorded.empty()) << now.sessions;
        }
        if (newLog && !w.recorded.empty()) {
            EXPECT_TRUE(now.sessions == done.sessions || marked) << now.sessions;
        }
        if (w.recorded.empty()) {
            EXPECT_TRUE(now == old || now == done) << now.sessions;
        }
        ++left[now == old ? "old" : now == done ? "new" : oldLog ? "marked, old log" : "marked, new log"];

        // The next commands read what is there and put it right.
        CommandResult status = runMarlek(dir.path, {"status"}, clock);
        EXPECT_EQ(status.status, 0) << status.err;
        CommandResult again = runMarlek(dir.path, w.arguments, clock);
        EXPECT_TRUE(again.status == 0 || again.status == 1) << again.err;
        EXPECT_EQ(filesIn(dir.path), done);
        for (const std::string& name : directoryNames(dir.path))
            EXPECT_TRUE(name == "MARLEK.DAT" || name == "MARLEK.LCK" || (name == "MARLEK.ON" && !w.after.empty()))
                << "a stray file: " << name;
    }
    std::string tally;
    for (const auto& [state, count] : left) tally += " " + state + " " + std::to_string(count);
    std::printf("[ crash ] %s: %zu file operations; left%s\n", w.name, calls.size(), tally.c_str());
    EXPECT_GT(left["old"], 0);
    EXPECT_GT(left["new"], 0);
    if (!w.marked.empty()) {
        EXPECT_GT(left["marked, old log"] + left["marked, new log"], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Reliability, SessionCrash, testing::ValuesIn(workloads), CaseName());

}  // namespace

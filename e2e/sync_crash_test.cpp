// Crash safety of a synced log: the program is killed (SIGKILL, injected by
// strace) at each file operation of a recording and of a fold-in, in turn.
// The next run brings the log level with the journals: the entry recorded
// is in the log once or not at all, and in the journal just as often; a
// fold-in ends with the other machine's log, and nothing of it is ever
// journaled again as this machine's. A journal cut in the middle of a line
// (a crash before its flush) loses only that line.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "e2e/reliability_logs.h"
#include "e2e/reliability_strace.h"
#include "testing/case_names.h"

namespace {

namespace fs = std::filesystem;

constexpr int logLines = 400;

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Two data directories, a and b, on one synced folder, both joined, a's log
// of some hundred lines.
struct Machines {
    TempDir root;
    std::string a, b, folder;
    Machines() : a(root.path + "/a"), b(root.path + "/b"), folder(root.path + "/Sync") {
        for (const std::string& dir : {a, b, folder}) fs::create_directories(dir);
        writeFileBytes(a + "/MARLEK.DAT", joinedLines(bigLogLines(logLines)));
        EXPECT_EQ(runMarlek(a, {"sync", folder}).status, 0);
        EXPECT_EQ(runMarlek(b, {"sync", folder}).status, 0);
    }
    std::string machine(const std::string& dir) const { return readFileBytes(dir + "/MARLEK.SYN").substr(0, 8); }
    std::string journal(const std::string& dir) const { return folder + "/" + machine(dir) + ".JNL"; }
    std::string log(const std::string& dir) const { return readFileBytes(dir + "/MARLEK.DAT"); }
};

const std::string recorded = "SUNJAN10 0 22 1989 1 30  1.2500000000E+01  3.0000000000E-01\r\n";

// What a workload does: the lead-up on fresh machines, then the run killed,
// in the directory of one machine.
struct Workload {
    const char* name;
    bool fold;  // the run is b's fold-in of a's changes; else a's recording
};

const Workload workloads[] = {{"recording", false}, {"fold in", true}};

void leadUp(const Machines& m, const Workload& w) {
    if (!w.fold) return;
    // a's changes, for b to fold in: two recordings and a delete.
    EXPECT_EQ(runMarlek(m.a, {"add", "45", "--at", "1989-01-02 09:00"}).status, 0);
    EXPECT_EQ(runMarlek(m.a, {"add", "7", "--at", "1989-01-31 23:00"}).status, 0);
    const std::string text = m.log(m.a);
    const std::string gone = bigLogLines(logLines)[5];
    writeFileBytes(m.root.path + "/base.DAT", text);
    writeFileBytes(m.root.path + "/copy.DAT", text.substr(0, text.find(gone)) + text.substr(text.find(gone) + gone.size()));
    EXPECT_EQ(runMarlek(m.a, {"merge", "--base", m.root.path + "/base.DAT", m.root.path + "/copy.DAT"}).status, 0);
}

std::vector<std::string> runOf(const Workload& w) {
    if (w.fold) return {marlekBinary(), "sync"};
    return {marlekBinary(), "add", "1:30", "--at", "1989-01-22 10:00"};
}

// The files of both data directories and the journals, as -P takes them.
std::vector<std::string> pathsOf(const Machines& m, const Workload& w) {
    const std::string& dir = w.fold ? m.b : m.a;
    std::vector<std::string> paths =
        tracedPaths(dir, {"MARLEK.DAT", "SORTFILE.DAT", "MARLEK.POS", "POSFILE.TMP", "MARLEK.SYN"});
    for (const std::string& journal : {m.journal(m.a), m.journal(m.b)}) paths.push_back(journal);
    paths.push_back(m.folder);
    return paths;
}

CommandResult traced(const Machines& m, const Workload& w, const std::string& calls, const std::string& inject,
                     const std::string& traceFile) {
    std::vector<std::string> arguments = {"/usr/bin/strace", "-o", traceFile, "-e", "trace=" + calls};
    if (!inject.empty()) {
        arguments.push_back("-e");
        arguments.push_back("inject=" + inject);
    }
    for (const std::string& path : pathsOf(m, w)) {
        arguments.push_back("-P");
        arguments.push_back(path);
    }
    for (const std::string& word : runOf(w)) arguments.push_back(word);
    return runCommand({arguments, w.fold ? m.b : m.a, {}, ""});
}

struct SyncCrash : testing::TestWithParam<Workload> {};

TEST_P(SyncCrash, KilledAtEachFileOperationTheNextRunLosesAndDoublesNothing) {
    const Workload& w = GetParam();
    // A clean run, traced, gives the operations and the logs after it.
    std::vector<std::string> calls;
    std::string before, after;
    {
        Machines m;
        leadUp(m, w);
        before = m.log(w.fold ? m.b : m.a);
        const std::string trace = m.root.path + "/clean.trace";
        const CommandResult clean = traced(m, w, fileCalls, "", trace);
        ASSERT_EQ(clean.status, 0) << clean.err;
        calls = tracedCalls(trace);
        after = m.log(w.fold ? m.b : m.a);
        ASSERT_NE(after, before);
        if (w.fold) EXPECT_EQ(after, m.log(m.a));
        else EXPECT_EQ(countOf(after, recorded), 1u);
    }
    ASSERT_GT(calls.size(), 10u) << "strace saw too few file operations";
    const std::vector<int> nth = occurrences(calls);

    std::map<std::string, int> killedAt;
    int oldKept = 0, newKept = 0;
    for (int i : sweepPoints(static_cast<int>(calls.size()), 60, 2)) {
        SCOPED_TRACE(std::string(w.name) + ": SIGKILL at operation " + std::to_string(i + 1) + " of " +
                     std::to_string(calls.size()) + ", " + calls[i] + " #" + std::to_string(nth[i]));
        Machines m;
        leadUp(m, w);
        const CommandResult killed =
            traced(m, w, calls[i], calls[i] + ":signal=SIGKILL:when=" + std::to_string(nth[i]), "/dev/null");
        ASSERT_EQ(killed.status, 128 + 9) << killed.err;
        // The next runs: the killed machine's own, then the other's.
        const std::string& self = w.fold ? m.b : m.a;
        const std::string& other = w.fold ? m.a : m.b;
        const CommandResult next = runMarlek(self, {"sync"});
        ASSERT_EQ(next.status, 0) << next.err;
        ASSERT_EQ(runMarlek(other, {"sync"}).status, 0);
        const std::string now = m.log(self);
        EXPECT_EQ(m.log(other), now);
        if (w.fold) {
            EXPECT_EQ(now, after);
            // b never journals a's changes as its own.
            const std::string journal = readFileBytes(m.journal(m.b));
            EXPECT_EQ(countOf(journal, "\n+ ") + countOf(journal, "\n- "), 0u) << journal;
            ++newKept;
        } else {
            const std::size_t inLog = countOf(now, recorded);
            EXPECT_LE(inLog, 1u);
            EXPECT_EQ(now, inLog == 1 ? after : before);
            EXPECT_EQ(countOf(readFileBytes(m.journal(m.a)), " " + recorded), inLog);
            (inLog == 1 ? newKept : oldKept) += 1;
        }
        ++killedAt[calls[i]];
    }
    std::string tally;
    for (const auto& [call, count] : killedAt) tally += " " + call + " " + std::to_string(count);
    std::printf("[ crash ] synced %s: %zu file operations, killed at%s; old log %d times, new %d\n", w.name,
                calls.size(), tally.c_str(), oldKept, newKept);
    if (!w.fold) {
        EXPECT_GT(oldKept, 0);
        EXPECT_GT(newKept, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Reliability, SyncCrash, testing::ValuesIn(workloads), CaseName());

// A journal whose last line was cut in the middle (the machine went down
// before the journal was flushed, so before the log was rewritten) loses
// that line alone, on both machines.
TEST(SyncCrashCut, AJournalCutInTheMiddleOfALineLosesOnlyThatLine) {
    Machines m;
    const std::string log = m.log(m.a);
    const std::string positions = readFileBytes(m.a + "/MARLEK.POS");
    const std::string journal = readFileBytes(m.journal(m.a));
    ASSERT_EQ(runMarlek(m.a, {"add", "1:30", "--at", "1989-01-22 10:00"}).status, 0);
    const std::string grown = readFileBytes(m.journal(m.a));
    for (std::size_t cut : {std::size_t{3}, (grown.size() - journal.size()) / 2, grown.size() - journal.size() - 1}) {
        SCOPED_TRACE(cut);
        writeFileBytes(m.journal(m.a), grown.substr(0, journal.size() + cut));
        writeFileBytes(m.a + "/MARLEK.DAT", log);
        writeFileBytes(m.a + "/MARLEK.POS", positions);
        // b waits for the rest of the line; a, the line's own machine, cuts it off.
        ASSERT_EQ(runMarlek(m.b, {"sync"}).status, 0);
        EXPECT_EQ(m.log(m.b), log);
        const CommandResult report = runMarlek(m.a, {"report"});
        EXPECT_EQ(report.status, 0) << report.err;
        ASSERT_EQ(runMarlek(m.a, {"add", "2", "--at", "1989-02-01 08:00"}).status, 0);
        ASSERT_EQ(runMarlek(m.b, {"sync"}).status, 0);
        EXPECT_EQ(countOf(m.log(m.a), recorded), 0u);
        EXPECT_EQ(countOf(readFileBytes(m.journal(m.a)), recorded.substr(0, 20)), 0u);
        EXPECT_EQ(m.log(m.b), m.log(m.a));
        EXPECT_EQ(countOf(m.log(m.a), "\n"), static_cast<std::size_t>(logLines) + 1);
        // Back to the start for the next cut.
        writeFileBytes(m.journal(m.a), journal);
        writeFileBytes(m.a + "/MARLEK.DAT", log);
        writeFileBytes(m.a + "/MARLEK.POS", positions);
        fs::remove(m.b + "/MARLEK.POS");
        writeFileBytes(m.b + "/MARLEK.DAT", log);
        writeFileBytes(m.journal(m.b), "JOURNAL " + m.machine(m.b) + " 1 0\r\n");
    }
}

}  // namespace

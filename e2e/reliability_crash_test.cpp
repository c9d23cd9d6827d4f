// Crash safety: the program is killed (SIGKILL, injected by strace) at each
// file operation of a recording into a log of thousands of lines, of a
// delete in the browser and of a rates save, in turn. After every kill the
// log is the old one or the complete new one, byte for byte, and the
// configuration likewise; a restart then works and shows the total of the
// log that is there.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/reliability_logs.h"
#include "e2e/reliability_strace.h"
#include "e2e/screens.h"
#include "testing/case_names.h"

namespace {

using namespace std::chrono;

constexpr int logLines = 5000;

// One way of changing a file: the keys that lead up to it, sent before strace
// attaches, and the key that makes the change.
struct Workload {
    const char* name;
    std::vector<std::string> leadUp;
    std::string trigger;
};

const Workload workloads[] = {
    {"recording", {"130"}, "\r"},
    // Entries 1 to 3 (1 January 1989) selected, then D and the answer.
    {"delete", {std::string(key::f1), " ", std::string(key::down), std::string(key::down), "D"}, "Y"},
    {"rates save", {std::string(key::f2), "R", std::string(key::up)}, "\r"},
};

struct Files {
    std::string log, config;
    bool operator==(const Files&) const = default;
};

Files filesIn(const std::string& dir) {
    return {readFileBytes(dir + "/MARLEK.DAT"), readFileBytes(dir + "/MARLEK.CFG")};
}

void layOut(const std::string& dir, const Files& files) {
    writeFileBytes(dir + "/MARLEK.DAT", files.log);
    writeFileBytes(dir + "/MARLEK.CFG", files.config);
}

SessionOptions options() {
    SessionOptions o;
    o.fakeTime = reliabilityStartTime;
    return o;
}

// The amount the main screen shows after "$" on row 18, or blanks.
std::string shownTotal(const Session& s) { return textAt(s, 51, 18, 8); }

// A fresh start on the files in dir: the main screen and its total, then
// ENTER ends the run with status 0.
testing::AssertionResult restartShows(const std::string& dir, const std::string& total) {
    Session s;
    auto started = startSession(s, dir, options());
    if (!started) return started;
    if (shownTotal(s) != total)
        return testing::AssertionFailure() << "the restart shows \"" << shownTotal(s) << "\", expected \""
                                           << total << "\"\n" << screenDump(s);
    sendKeys(s, key::enter);
    auto ended = waitForExit(s);
    if (!ended) return ended;
    if (exitStatus(s) != 0) return testing::AssertionFailure() << "the restart ended with " << endOf(s);
    return testing::AssertionSuccess();
}

testing::AssertionResult leadUp(Session& s, const std::string& dir, const Workload& w) {
    auto started = startSession(s, dir, options());
    if (!started) return started;
    for (const std::string& k : w.leadUp) {
        auto typed = typeKeys(s, k);
        if (!typed) return typed;
    }
    return testing::AssertionSuccess();
}

struct CrashSafety : testing::TestWithParam<Workload> {};

TEST_P(CrashSafety, KilledAtEachFileOperationLeavesOldOrNewFiles) {
    const Workload& w = GetParam();
    const Files before{joinedLines(bigLogLines(logLines)), defaultConfig};
    const std::vector<std::string> names = {"MARLEK.DAT", "SORTFILE.DAT", "MARLEK.CFG", "MARLEK.TMP"};

    // A clean run, traced, gives the operations and the files after it.
    std::vector<std::string> calls;
    Files after;
    std::string oldTotal, newTotal;
    {
        TempDir dir;
        layOut(dir.path, before);
        Session s;
        ASSERT_TRUE(leadUp(s, dir.path, w));
        oldTotal = w.name == std::string("recording") ? shownTotal(s) : "";
        TraceOptions trace;
        trace.paths = tracedPaths(dir.path, names);
        trace.traceFile = dir.path + "/../" + std::to_string(::getpid()) + "-crash.trace";
        Tracer tracer;
        ASSERT_TRUE(attachTracer(tracer, s, dir.path, trace));
        ASSERT_TRUE(typeKeys(s, w.trigger));
        sendKeys(s, "\r\r");  // out of the browser or the menu; ENTER on the main screen ends
        ASSERT_TRUE(waitForExit(s));
        ASSERT_EQ(exitStatus(s), 0) << screenDump(s);
        ASSERT_TRUE(finishTracer(tracer));
        calls = tracedCalls(trace.traceFile);
        std::remove(trace.traceFile.c_str());
        after = filesIn(dir.path);
        ASSERT_NE(after, before) << "the clean " << w.name << " changed nothing";
        if (w.name == std::string("recording")) {
            EXPECT_EQ(after.log, logWithRecording(bigLogLines(logLines)));
        }
        Session again;
        ASSERT_TRUE(startSession(again, dir.path, options()));
        newTotal = shownTotal(again);
    }
    {
        TempDir dir;
        layOut(dir.path, before);
        Session s;
        ASSERT_TRUE(startSession(s, dir.path, options()));
        oldTotal = shownTotal(s);
    }
    ASSERT_GT(calls.size(), 5u) << "strace saw too few file operations";
    const std::vector<int> nth = occurrences(calls);

    // Every operation up to the 40th, then every 3rd.
    std::map<std::string, int> killedAt;
    int oldKept = 0, newKept = 0;
    for (int i : sweepPoints(static_cast<int>(calls.size()), 40, 3)) {
        SCOPED_TRACE(std::string(w.name) + ": SIGKILL at operation " + std::to_string(i + 1) + " of " +
                     std::to_string(calls.size()) + ", " + calls[i] + " #" + std::to_string(nth[i]));
        TempDir dir;
        layOut(dir.path, before);
        Session s;
        s.limit = seconds(10);
        ASSERT_TRUE(leadUp(s, dir.path, w));
        TraceOptions trace;
        trace.paths = tracedPaths(dir.path, names);
        trace.calls = calls[i];
        trace.inject = calls[i] + ":signal=SIGKILL:when=" + std::to_string(nth[i]);
        Tracer tracer;
        ASSERT_TRUE(attachTracer(tracer, s, dir.path, trace));
        sendKeys(s, w.trigger);
        sendKeys(s, "\r\r");
        ASSERT_TRUE(waitForExit(s));
        EXPECT_EQ(endOf(s), "signal 9") << screenDump(s);
        ASSERT_TRUE(finishTracer(tracer));

        const Files now = filesIn(dir.path);
        EXPECT_TRUE(now.log == before.log || now.log == after.log)
            << "the log is neither the old nor the new one: " << now.log.size() << " bytes (old "
            << before.log.size() << ", new " << after.log.size() << ")";
        EXPECT_TRUE(now.config == before.config || now.config == after.config)
            << "the configuration is neither the old nor the new one: \"" << now.config << "\"";
        for (const std::string& name : directoryNames(dir.path))
            EXPECT_TRUE(name == "LPT1" || name == "MARLEK.DAT" || name == "MARLEK.CFG" ||
                        name == "SORTFILE.DAT" || name == "MARLEK.TMP" || name == "MARLEK.LCK")
                << "a stray file: " << name;
        const bool isNew = now == after;
        (isNew ? newKept : oldKept) += 1;
        EXPECT_TRUE(restartShows(dir.path, isNew ? newTotal : oldTotal));
        ++killedAt[calls[i]];
    }
    std::string tally;
    for (const auto& [call, count] : killedAt) tally += " " + call + " " + std::to_string(count);
    std::printf("[ crash ] %s: %zu file operations, killed at%s; old files left %d times, new %d\n",
                w.name, calls.size(), tally.c_str(), oldKept, newKept);
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(newKept, 0);
}

INSTANTIATE_TEST_SUITE_P(Reliability, CrashSafety, testing::ValuesIn(workloads),
                         CaseName());

}  // namespace

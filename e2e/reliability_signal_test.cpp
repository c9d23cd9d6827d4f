// Signals during a rewrite: SIGINT, SIGTERM or SIGHUP that arrive while the
// log or the configuration is being replaced (held up by strace in the
// flush to disk) end the program only once the replacement is complete, or
// rolled back when the flush fails; either way the terminal is given back.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/harness.h"
#include "e2e/reliability_logs.h"
#include "e2e/reliability_strace.h"
#include "testing/case_names.h"

namespace {

using namespace std::chrono;

constexpr int logLines = 5000;
const std::string newConfig = " 1.2510000000E+01\r\n 3.0000000000E-01\r\n\r\n";

struct SignalCase {
    const char* name;
    int signalNumber;
    bool configuration;  // the rates save, or else a recording
    bool flushFails;     // the held-up flush then fails with EIO
};

const SignalCase cases[] = {
    {"int_log", SIGINT, false, false},      {"term_log", SIGTERM, false, false},
    {"hup_log", SIGHUP, false, false},      {"int_config", SIGINT, true, false},
    {"term_config", SIGTERM, true, false},  {"hup_config", SIGHUP, true, false},
    {"term_log_failed_flush", SIGTERM, false, true},
    {"hup_config_failed_flush", SIGHUP, true, true},
};

// The program is held in the flush: /proc/PID/syscall shows fsync (74), or
// -1 once strace has turned the call into one that fails.
bool inFlush(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    int shown = 0;
    in >> shown;
    return shown == 74 || shown == -1;
}

struct SignalDuringRewrite : testing::TestWithParam<SignalCase> {};

TEST_P(SignalDuringRewrite, TakesEffectOnlyOnceTheFileIsReplaced) {
    const SignalCase& c = GetParam();
    const std::vector<std::string> lines = bigLogLines(logLines);
    const std::string oldLog = joinedLines(lines);
    TempDir dir;
    writeFileBytes(dir.path + "/MARLEK.DAT", oldLog);
    writeFileBytes(dir.path + "/MARLEK.CFG", defaultConfig);

    Session s;
    SessionOptions options;
    options.fakeTime = reliabilityStartTime;
    ASSERT_TRUE(startSession(s, dir.path, options));
    if (c.configuration) {
        ASSERT_TRUE(pressKeys(s, {key::f2, "R", key::up}));
    } else {
        ASSERT_TRUE(typeKeys(s, "130"));
    }

    // The first flush, that of the new file, waits a second and a half.
    TraceOptions trace;
    trace.paths = tracedPaths(dir.path, {"MARLEK.DAT", "SORTFILE.DAT", "MARLEK.CFG", "MARLEK.TMP"});
    trace.calls = "fsync";
    trace.inject = std::string("fsync:delay_enter=1500000:when=1") + (c.flushFails ? ":error=EIO" : "");
    Tracer tracer;
    ASSERT_TRUE(attachTracer(tracer, s, dir.path, trace));
    sendKeys(s, key::enter);
    auto deadline = steady_clock::now() + seconds(10);
    while (!inFlush(s.pid) && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(2));
    ASSERT_TRUE(inFlush(s.pid)) << "the program never reached the flush";
    ASSERT_EQ(::kill(s.pid, c.signalNumber), 0);

    ASSERT_TRUE(waitForExit(s));
    ASSERT_TRUE(finishTracer(tracer));
    const std::string log = readFileBytes(dir.path + "/MARLEK.DAT");
    const std::string config = readFileBytes(dir.path + "/MARLEK.CFG");
    if (c.flushFails) {
        // The failure ends the program first: the error line, its status,
        // the old file and no temporary file.
        EXPECT_EQ(endOf(s), "status 162") << screenDump(s);
        EXPECT_NE(screenDump(s).find("Runtime error 162 at fsync"), std::string::npos) << screenDump(s);
        EXPECT_EQ(log, oldLog);
        EXPECT_EQ(config, defaultConfig);
        EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT"));
        EXPECT_FALSE(fileExists(dir.path + "/MARLEK.TMP"));
    } else {
        EXPECT_EQ(endOf(s), "status " + std::to_string(128 + c.signalNumber)) << screenDump(s);
        EXPECT_EQ(log, c.configuration ? oldLog : logWithRecording(lines));
        EXPECT_EQ(config, c.configuration ? newConfig : defaultConfig);
    }
    const TerminalState t = terminalState(s);
    EXPECT_TRUE(t.cursorVisible);
    EXPECT_TRUE(t.autowrap);
    EXPECT_TRUE(t.penReset);
    EXPECT_TRUE(t.modesAsFound);
    EXPECT_FALSE(t.alternateScreen);
}

INSTANTIATE_TEST_SUITE_P(Reliability, SignalDuringRewrite, testing::ValuesIn(cases),
                         CaseName());

}  // namespace

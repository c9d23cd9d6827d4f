// Two real copies of the program on one log, each on its own terminal:
// recording at the same moment, deleting from a browser opened before the
// other recorded, saving rates at once, and one killed while it holds the
// lock. Nothing recorded is lost, nothing but the selection is deleted, and
// the log always reads.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/reliability_logs.h"
#include "e2e/reliability_strace.h"
#include "e2e/screens.h"
#include "testing/example_entries.h"

namespace {

// The line a copy started at the harness's time (Friday 3 January 1992,
// 14:05) records for a typed time.
std::string recordedLine(int hours, int minutes) {
    return logLineOf({.hoursOnLine = hours, .minutesOnLine = minutes});
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) end = text.size() - 2;
        lines.push_back(text.substr(from, end + 2 - from));
        from = end + 2;
    }
    return lines;
}

// The main screen with whatever month total it shows.
testing::AssertionResult isMainScreenWithTotal(const Session& s) {
    const bool shown = textAt(s, 23, 18, 5) == "TOTAL";
    return isMainScreen(s, shown ? textAt(s, 52, 18, 7) : "");
}

bool isBrowser(const Session& s) { return textAt(s, 24, 23, 24) == " TOTAL COST SELECTED  : "; }

// The program starts on the log as it is and shows no error.
testing::AssertionResult logReads(const std::string& dir) {
    Session again;
    auto started = startSession(again, dir);
    if (!started) return started;
    return isMainScreenWithTotal(again);
}

struct SharedUse : testing::Test {
    TempDir dir;
    Session a, b;
    std::string path(const std::string& name) const { return dir.path + "/" + name; }
    std::string log() const { return readFileBytes(path("MARLEK.DAT")); }
    void startBoth() {
        ASSERT_TRUE(startSession(a, dir.path));
        ASSERT_TRUE(startSession(b, dir.path));
    }
    // Both copies back on their main screens, neither with an error.
    void bothBack() {
        ASSERT_TRUE(waitQuiet(a));
        ASSERT_TRUE(waitQuiet(b));
        ASSERT_TRUE(isMainScreenWithTotal(a));
        ASSERT_TRUE(isMainScreenWithTotal(b));
    }
};

// The rewrites of a log of 5,000 lines overlap every time without the lock:
// both copies wrote one SORTFILE.DAT, and one entry of each round was lost.
TEST_F(SharedUse, BothRecordingAtOnceLoseNothing) {
    const std::vector<std::string> before = bigLogLines(5000);
    writeFileBytes(path("MARLEK.DAT"), joinedLines(before));
    ASSERT_NO_FATAL_FAILURE(startBoth());
    constexpr int rounds = 20;
    std::multiset<std::string> recorded;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(typeKeys(a, std::to_string(round) + "11"));
        ASSERT_TRUE(typeKeys(b, std::to_string(round) + "22"));
        sendKeys(a, key::enter);
        sendKeys(b, key::enter);
        ASSERT_NO_FATAL_FAILURE(bothBack());
        recorded.insert(recordedLine(round, 11));
        recorded.insert(recordedLine(round, 22));
    }
    // Every entry is there, together, at its place in date order; every
    // older line is kept in its order.
    const std::vector<std::string> after = linesOf(log());
    ASSERT_EQ(after.size(), before.size() + 2 * rounds);
    auto first = std::find_if(after.begin(), after.end(), [&](const std::string& l) { return recorded.count(l) != 0; });
    ASSERT_NE(first, after.end());
    const std::multiset<std::string> block(first, first + 2 * rounds);
    EXPECT_EQ(block, recorded);
    std::vector<std::string> rest(after.begin(), first);
    rest.insert(rest.end(), first + 2 * rounds, after.end());
    EXPECT_EQ(rest, before);
    // 14:05 on 3 January 1992 comes after line 4390 (14:10 that day is later).
    EXPECT_EQ(first - after.begin(), 4390);
    EXPECT_FALSE(fileExists(path("SORTFILE.DAT")));
    EXPECT_TRUE(logReads(dir.path));
    std::printf("[ figures  ] %d rounds, %zu entries recorded, %zu in the log, %zu lost\n", rounds, recorded.size(),
                block.size(), recorded.size() - block.size());
}

// Fifteen entries of 1991, fifteen of 1993: a recording of 3 January 1992
// lands in the middle.
std::vector<std::string> aroundTheNewYear() {
    std::vector<std::string> lines;
    for (int i = 0; i < 15; ++i)
        lines.push_back(logLineOf(
            {.weekday = "TUE", .day = 1 + i, .year = 1991, .hour = 9, .minute = i, .hoursOnLine = 1, .minutesOnLine = i}));
    for (int i = 0; i < 15; ++i)
        lines.push_back(logLineOf(
            {.weekday = "FRI", .day = 1 + i, .year = 1993, .hour = 9, .minute = i, .hoursOnLine = 2, .minutesOnLine = i}));
    return lines;
}

std::string without(std::vector<std::string> lines, std::vector<int> drop) {
    std::sort(drop.rbegin(), drop.rend());
    for (int i : drop) lines.erase(lines.begin() + i);
    return joinedLines(lines);
}

// A browser stays open in one copy while the other records; its deletes of
// the first, a middle and the last entry act on the log as it now is.
TEST_F(SharedUse, ABrowserOpenWhileTheOtherRecordsDeletesOnlyTheSelection) {
    std::vector<std::string> lines = aroundTheNewYear();
    writeFileBytes(path("MARLEK.DAT"), joinedLines(lines));
    ASSERT_NO_FATAL_FAILURE(startBoth());
    ASSERT_TRUE(typeKeys(a, key::f1));
    ASSERT_TRUE(isBrowser(a));

    // The first entry.
    ASSERT_TRUE(typeKeys(b, std::string("105") + std::string(key::enter)));
    ASSERT_TRUE(waitQuiet(b));
    ASSERT_TRUE(typeKeys(a, " Dy"));
    lines.insert(lines.begin() + 15, recordedLine(1, 5));
    EXPECT_EQ(log(), without(lines, {0})) << screenDump(a);
    lines.erase(lines.begin());
    ASSERT_TRUE(isBrowser(a)) << "the browser opens again on the log as it now is\n" << screenDump(a);

    // A middle one: the eleventh of 30 entries as the browser loaded them.
    ASSERT_TRUE(typeKeys(b, std::string("106") + std::string(key::enter)));
    ASSERT_TRUE(waitQuiet(b));
    std::string keys;
    for (int i = 0; i < 10; ++i) keys += key::down;
    ASSERT_TRUE(typeKeys(a, keys));
    ASSERT_TRUE(typeKeys(a, " Dy"));
    lines.insert(lines.begin() + 15, recordedLine(1, 6));
    EXPECT_EQ(log(), without(lines, {10}));
    lines.erase(lines.begin() + 10);

    // The last: 30 entries loaded, the one recorded since not among them.
    ASSERT_TRUE(typeKeys(b, std::string("107") + std::string(key::enter)));
    ASSERT_TRUE(waitQuiet(b));
    keys.clear();
    for (int i = 0; i < 29; ++i) keys += key::down;
    ASSERT_TRUE(typeKeys(a, keys));
    ASSERT_TRUE(typeKeys(a, " Dy"));
    lines.insert(lines.begin() + 15, recordedLine(1, 7));
    EXPECT_EQ(log(), without(lines, {static_cast<int>(lines.size()) - 1}));
    EXPECT_FALSE(fileExists(path("SORTFILE.DAT")));
    EXPECT_TRUE(logReads(dir.path));
}

// Both browsers select the second entry; the second copy deletes it first.
// The other's delete of the second and third still takes the third, and its
// browser opens again on the log as it now is.
TEST_F(SharedUse, ASelectionAnotherCopyDeletedMeanwhile) {
    const std::vector<std::string> lines = aroundTheNewYear();
    writeFileBytes(path("MARLEK.DAT"), joinedLines(lines));
    ASSERT_NO_FATAL_FAILURE(startBoth());
    ASSERT_TRUE(typeKeys(a, key::f1));
    ASSERT_TRUE(typeKeys(b, key::f1));
    ASSERT_TRUE(typeKeys(a, std::string(key::down) + " " + std::string(key::down)));
    ASSERT_TRUE(typeKeys(b, std::string(key::down) + " Dy"));
    EXPECT_EQ(log(), without(lines, {1}));
    ASSERT_TRUE(typeKeys(a, "Dy"));
    EXPECT_EQ(log(), without(lines, {1, 2}));
    ASSERT_TRUE(isBrowser(a)) << screenDump(a);
    EXPECT_TRUE(logReads(dir.path));
}

// Each copy edits one rate and both press ENTER at once, five times: every
// change is kept, none written over by the other's stale copy.
TEST_F(SharedUse, BothRateEditorsSavingAtOnceKeepBothChanges) {
    writeFileBytes(path("MARLEK.CFG"), defaultConfig);
    ASSERT_NO_FATAL_FAILURE(startBoth());
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(pressKeys(a, {key::f2, "R", key::up}));
        ASSERT_TRUE(pressKeys(b, {key::f2, "S", key::down}));
        sendKeys(a, key::enter);
        sendKeys(b, key::enter);
        ASSERT_TRUE(waitQuiet(a));
        ASSERT_TRUE(waitQuiet(b));
        ASSERT_TRUE(typeKeys(a, key::enter));
        ASSERT_TRUE(typeKeys(b, key::enter));
        ASSERT_NO_FATAL_FAILURE(bothBack());
    }
    EXPECT_EQ(readFileBytes(path("MARLEK.CFG")), " 1.2550000000E+01\r\n 2.5000000000E-01\r\n\r\n");
    EXPECT_FALSE(fileExists(path("MARLEK.TMP")));
}

// A copy killed while it holds the lock (at the rename, its replacement
// written) leaves the old log, and the next copy records at once: the kernel
// let the lock go with the process.
TEST_F(SharedUse, ACopyKilledHoldingTheLockDoesNotStopTheNext) {
    const std::vector<std::string> before = bigLogLines(2000);
    writeFileBytes(path("MARLEK.DAT"), joinedLines(before));
    ASSERT_TRUE(startSession(a, dir.path));
    TraceOptions trace;
    trace.paths = tracedPaths(dir.path, {"SORTFILE.DAT", "MARLEK.DAT"});
    trace.calls = "rename,renameat,renameat2";
    trace.inject = "rename,renameat,renameat2:signal=SIGKILL:when=1";
    Tracer tracer;
    ASSERT_TRUE(attachTracer(tracer, a, dir.path, trace));
    sendKeys(a, std::string("130") + std::string(key::enter));
    ASSERT_TRUE(waitForExit(a));
    EXPECT_EQ(endOf(a), "signal 9");
    ASSERT_TRUE(finishTracer(tracer));
    EXPECT_EQ(log(), joinedLines(before));

    ASSERT_TRUE(startSession(b, dir.path));
    ASSERT_TRUE(typeKeys(b, std::string("130") + std::string(key::enter)));
    ASSERT_TRUE(waitQuiet(b));
    ASSERT_TRUE(isMainScreenWithTotal(b)) << screenDump(b);
    // 2,000 lines end in 1990: the new entry is the last.
    EXPECT_EQ(log(), joinedLines(before) + recordedLine(1, 30));
}

// A lock held elsewhere for longer than ten seconds: the copy gives up with
// its error and every file stays as it was.
TEST_F(SharedUse, ALockNeverLetGoEndsWithError33AfterTenSeconds) {
    const std::string before = joinedLines(bigLogLines(20));
    writeFileBytes(path("MARLEK.DAT"), before);
    int fd = ::open(path("MARLEK.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_TRUE(startSession(a, dir.path));
    a.limit = std::chrono::seconds(30);
    ASSERT_TRUE(typeKeys(a, "130"));
    sendKeys(a, key::enter);
    ASSERT_TRUE(waitForExit(a));
    ::close(fd);
    EXPECT_EQ(exitStatus(a), 33);
    // The line runs on from the entry field onto the next row.
    const std::string shown = rowText(a, 15).substr(49) + rowText(a, 16);
    EXPECT_EQ(shown.substr(0, 41), "Runtime error 033 at lockFile MARLEK.LCK.") << screenDump(a);
    // The full-screen program waits without a word: a line on standard
    // error would garble its screen.
    EXPECT_EQ(a.output.find("waiting for another copy"), std::string::npos) << screenDump(a);
    EXPECT_EQ(log(), before);
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
}

}  // namespace

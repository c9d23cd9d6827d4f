#include "store/log_update.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <random>
#include <vector>

#include "store/recorder.h"
#include "testing/example_log_entries.h"
#include "testing/file_fault_test.h"
#include "testing/numbered_log_lines.h"

namespace {

std::string textOf(const std::vector<LogEntry>& entries) {
    std::string text;
    for (const LogEntry& entry : entries) text += logLineText(entry);
    return text;
}

struct FileIdentity {
    ino_t inode = 0;
    timespec changed{};
};

FileIdentity identityOf(const std::string& name) {
    struct stat info {};
    ::stat(name.c_str(), &info);
    return {info.st_ino, info.st_ctim};
}

bool sameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.inode == b.inode && a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

class LogUpdateTest : public FileFaultTest {
protected:
    // One whole update of the log of the current directory, as an import
    // makes it: each of added where recording puts it.
    void update(const std::vector<LogEntry>& added) {
        LogSession session;
        beginLogUpdate(session, RateSettings{});
        LogUpdate update;
        update.added = added;
        applyLogUpdate(session, update);
        endLogUpdate(session);
    }
};

TEST_F(LogUpdateTest, ReadsTheLogUnderTheLock) {
    putFile("MARLEK.DAT", numberedLines({1, 2}) + "\r\n" + typedNumberedLines({3}));
    LogSession session;
    beginLogUpdate(session, RateSettings{});
    ASSERT_EQ(session.current.size(), 3u);
    EXPECT_TRUE(sameEntry(session.current[2], numberedEntry(3)));
    // Another copy of the program finds the lock taken.
    int fd = ::open("MARLEK.LCK", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    endLogUpdate(session);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);

    LogSession none;
    removeScratchPath("MARLEK.DAT");
    beginLogUpdate(none, RateSettings{});
    EXPECT_TRUE(none.current.empty());
    endLogUpdate(none);
}

// Added entries go where recording them would put them; the whole log comes
// back in the writer's form, written once; a merge's log is written as it
// decided it.
TEST_F(LogUpdateTest, OneRewriteWithEveryChange) {
    putFile("MARLEK.DAT", typedNumberedLines({1, 2, 4, 2, 6}));
    update({numberedEntry(5), numberedEntry(3), numberedEntry(9), numberedEntry(3)});
    EXPECT_EQ(fileBytes("MARLEK.DAT"), numberedLines({1, 2, 3, 3, 4, 2, 5, 6, 9}));
    EXPECT_FALSE(pathPresent("SORTFILE.DAT"));

    // Into no log.
    removeScratchPath("MARLEK.DAT");
    LogSession session;
    beginLogUpdate(session, RateSettings{});
    const std::vector<LogEntry> entries = {numberedEntry(2), numberedEntry(1)};
    rewriteLogAs(session, {&entries[0], &entries[1]});
    EXPECT_TRUE(session.rewrite.exists);
    endLogUpdate(session);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), numberedLines({2, 1}));
}

// With nothing to add, the log is not written: not even its line ends
// change, and no log appears where there was none; nor by a session that
// rewrites nothing, a dry run's either.
TEST_F(LogUpdateTest, NothingToDoWritesNothing) {
    putFile("MARLEK.DAT", typedNumberedLines({1, 2}));
    const FileIdentity before = identityOf("MARLEK.DAT");
    update({});
    EXPECT_EQ(fileBytes("MARLEK.DAT"), typedNumberedLines({1, 2}));
    EXPECT_TRUE(sameIdentity(identityOf("MARLEK.DAT"), before));
    for (bool dryRun : {false, true}) {
        LogSession session;
        if (dryRun)
            beginDryRun(session, RateSettings{});
        else
            beginLogUpdate(session, RateSettings{});
        EXPECT_EQ(session.current.size(), 2u);
        endLogUpdate(session);
        EXPECT_EQ(fileBytes("MARLEK.DAT"), typedNumberedLines({1, 2}));
        EXPECT_TRUE(sameIdentity(identityOf("MARLEK.DAT"), before));
    }
    removeScratchPath("MARLEK.DAT");
    update({});
    EXPECT_FALSE(pathPresent("MARLEK.DAT"));
    EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
}

TEST_F(LogUpdateTest, ADamagedLineEndsWithNothingWritten) {
    const std::string bytes = numberedLines({1}) + "FRIJAN14 5 2 1992 x 2 12.5 0.3\r\n" + numberedLines({3});
    putFile("MARLEK.DAT", bytes);
    EXPECT_EXIT(
        {
            update({numberedEntry(4)});
            std::exit(0);
        },
        testing::ExitedWithCode(106), "^marlek: MARLEK.DAT line 2: not a number in the hours field\n$");
    EXPECT_EQ(fileBytes("MARLEK.DAT"), bytes);
    EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
}

// A failure at any file operation ends with its runtime error and leaves
// the log as it was, or, once the replacement is in place, as it is meant
// to be; never a replacement left behind.
TEST_F(LogUpdateTest, AFailedOperationLeavesTheLogWhole) {
    const std::string before = typedNumberedLines({1, 3});
    const std::string after = numberedLines({1, 2, 3});
    putFile("MARLEK.DAT", before);
    update({numberedEntry(2)});
    ASSERT_EQ(fileBytes("MARLEK.DAT"), after);
    putFile("MARLEK.DAT", before);
    const int operations = fileOperationsOf([&] { update({numberedEntry(2)}); });
    sweepFileFaults(
        operations, {EIO, 162, "Runtime error 162 at "}, [&] { putFile("MARLEK.DAT", before); },
        [&] { update({numberedEntry(2)}); },
        [&](int n) {
            const std::string now = fileBytes("MARLEK.DAT");
            EXPECT_TRUE(now == before || now == after) << "operation " << n;
            EXPECT_FALSE(pathPresent("SORTFILE.DAT")) << "operation " << n;
        });
}

// Where the entries a merge adds go is where the recorder itself puts them,
// one after another: checked against the real recorder on a real log, for
// logs in order, with equal keys, out of order and with months of no name.
TEST_F(LogUpdateTest, AddedEntriesGoWhereRecordingPutsThem) {
    std::mt19937 random(20261224);
    const std::vector<LogEntry> pool = {
        logEntryOf({}),
        logEntryOf({.minutesOnLine = 10}),
        logEntryOf({.day = 1}),
        logEntryOf({.weekday = "SAT", .day = 31, .hour = 23, .minute = 0}),
        logEntryOf({.weekday = "SUN", .day = 1, .month = "FEB", .hour = 10, .minute = 0}),
        logEntryOf({.weekday = "SUN", .day = 1, .month = "FEB", .hour = 23, .minute = 0}),
        logEntryOf({.day = 3, .year = 1991}),
        logEntryOf({.day = 3, .year = 1988}),
        logEntryOf({.weekday = "MON", .day = 6, .month = "JUL", .hour = 9, .minute = 0}),
        logEntryOf({.day = 4, .month = "XYZ"}),
    };
    RateSettings settings;
    for (int round = 0; round < 60; ++round) {
        // The last entry of the pool, of a month of no name, only in some rounds.
        const std::size_t choices = round % 3 == 0 ? pool.size() : pool.size() - 1;
        std::uniform_int_distribution<std::size_t> pick(0, choices - 1);
        std::vector<LogEntry> log(static_cast<std::size_t>(round % 7));
        for (LogEntry& entry : log) entry = pool[pick(random)];
        std::vector<LogEntry> added(1 + static_cast<std::size_t>(round % 4));
        for (LogEntry& entry : added) entry = pool[pick(random)];

        removeScratchPath("MARLEK.DAT");
        if (!log.empty()) putFile("MARLEK.DAT", textOf(log));
        for (const LogEntry& entry : added) {
            Real monthTotal = 0;
            recordLogEntry(entry, settings, monthTotal);
        }
        LogUpdate update;
        update.added = added;
        std::string placed;
        for (const LogEntry* entry : updatedEntries(log, update)) placed += logLineText(*entry);
        EXPECT_EQ(placed, fileBytes("MARLEK.DAT"))
            << "log\n" << textOf(log) << "added\n" << textOf(added);
    }
}

}  // namespace

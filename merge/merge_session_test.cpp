#include "merge/merge_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "merge/placement.h"
#include "store/file_faults.h"
#include "testing/example_log_entries.h"
#include "testing/scratch_directory.h"

namespace {

// Day n of January 1992 at 14:05, n minutes on line, in the writer's form.
std::string logLine(int n) { return logLineOf({.day = n, .hoursOnLine = 0, .minutesOnLine = n}); }
LogEntry entry(int n) { return logEntryOf({.day = n, .hoursOnLine = 0, .minutesOnLine = n}); }

std::string linesOf(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += logLine(n);
    return text;
}

// The same lines as a checkout with LF line ends and numbers as typed.
std::string typedLinesOf(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += "FRIJAN14 05 " + std::to_string(n) + " 1992 0 " + std::to_string(n) + " 12.5 0.3\n";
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

class LogUpdateTest : public testing::Test {
protected:
    void SetUp() override {
        enterScratchDirectory(scratch);
        planFault({});
    }
    void TearDown() override {
        planFault({});
        leaveScratchDirectory(scratch);
    }
    // One whole update of the log of the current directory, as an import
    // makes it: each of added where recording puts it.
    void update(const std::vector<LogEntry>& added) {
        LogSession session;
        beginLogUpdate(session, RateSettings{});
        rewriteLog(session, recordedInTurn(session.current, added));
        endLogUpdate(session);
    }
    ScratchDirectory scratch;
};

TEST_F(LogUpdateTest, ReadsTheLogUnderTheLock) {
    putFile("MARLEK.DAT", linesOf({1, 2}) + "\r\n" + typedLinesOf({3}));
    LogSession session;
    beginLogUpdate(session, RateSettings{});
    ASSERT_EQ(session.current.size(), 3u);
    EXPECT_TRUE(sameEntry(session.current[2], entry(3)));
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

// The log is written once, as decided, every line in the writer's form;
// the session then holds it as it now stands.
TEST_F(LogUpdateTest, OneRewriteAsDecided) {
    putFile("MARLEK.DAT", typedLinesOf({1, 2, 4, 2, 6}));
    update({entry(5), entry(3), entry(9), entry(3)});
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 2, 3, 3, 4, 2, 5, 6, 9}));
    EXPECT_FALSE(pathPresent("SORTFILE.DAT"));

    // Into no log.
    removeScratchPath("MARLEK.DAT");
    LogSession session;
    beginLogUpdate(session, RateSettings{});
    rewriteLog(session, {entry(2), entry(1)});
    EXPECT_EQ(session.current.size(), 2u);
    EXPECT_TRUE(session.rewrite.exists);
    endLogUpdate(session);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({2, 1}));
}

// A session that rewrites nothing writes nothing: not even the log's line
// ends change, and no log appears where there was none.
TEST_F(LogUpdateTest, NothingToDoWritesNothing) {
    putFile("MARLEK.DAT", typedLinesOf({1, 2}));
    const FileIdentity before = identityOf("MARLEK.DAT");
    for (bool dryRun : {false, true}) {
        LogSession session;
        if (dryRun)
            beginDryRun(session, RateSettings{});
        else
            beginLogUpdate(session, RateSettings{});
        EXPECT_EQ(session.current.size(), 2u);
        endLogUpdate(session);
        EXPECT_EQ(fileBytes("MARLEK.DAT"), typedLinesOf({1, 2}));
        EXPECT_TRUE(sameIdentity(identityOf("MARLEK.DAT"), before));
    }
    removeScratchPath("MARLEK.DAT");
    LogSession session;
    beginLogUpdate(session, RateSettings{});
    endLogUpdate(session);
    EXPECT_FALSE(pathPresent("MARLEK.DAT"));
    EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
}

TEST_F(LogUpdateTest, ADamagedLineEndsWithNothingWritten) {
    const std::string bytes = linesOf({1}) + "FRIJAN14 5 2 1992 x 2 12.5 0.3\r\n" + linesOf({3});
    putFile("MARLEK.DAT", bytes);
    EXPECT_EXIT(
        {
            update({entry(4)});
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
    const std::string before = typedLinesOf({1, 3});
    const std::string after = linesOf({1, 2, 3});
    putFile("MARLEK.DAT", before);
    update({entry(2)});
    ASSERT_EQ(fileBytes("MARLEK.DAT"), after);
    putFile("MARLEK.DAT", before);
    planFault({});
    update({entry(2)});
    const int operations = fileOperationsSinceLastPlan();
    for (int n = 1; n <= operations; ++n) {
        putFile("MARLEK.DAT", before);
        EXPECT_EXIT(
            {
                planFault({n, EIO});
                update({entry(2)});
                std::exit(0);
            },
            testing::ExitedWithCode(162), "Runtime error 162 at ")
            << "operation " << n;
        const std::string now = fileBytes("MARLEK.DAT");
        EXPECT_TRUE(now == before || now == after) << "operation " << n;
        EXPECT_FALSE(pathPresent("SORTFILE.DAT")) << "operation " << n;
    }
}

}  // namespace

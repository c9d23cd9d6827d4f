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
#include "testing/example_log_entries.h"
#include "testing/file_fault_test.h"
#include "testing/numbered_log_lines.h"

namespace {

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

class MergeSessionTest : public FileFaultTest {
protected:
    // One whole update of the log of the current directory, as an import
    // makes it: each of added where recording puts it.
    void update(const std::vector<LogEntry>& added) {
        LogSession session;
        beginLogUpdate(session, RateSettings{});
        rewriteLog(session, recordedInTurn(session.current, added));
        endLogUpdate(session);
    }
};

TEST_F(MergeSessionTest, ReadsTheLogUnderTheLock) {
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

// The log is written once, as decided, every line in the writer's form;
// the session then holds it as it now stands.
TEST_F(MergeSessionTest, OneRewriteAsDecided) {
    putFile("MARLEK.DAT", typedNumberedLines({1, 2, 4, 2, 6}));
    update({numberedEntry(5), numberedEntry(3), numberedEntry(9), numberedEntry(3)});
    EXPECT_EQ(fileBytes("MARLEK.DAT"), numberedLines({1, 2, 3, 3, 4, 2, 5, 6, 9}));
    EXPECT_FALSE(pathPresent("SORTFILE.DAT"));

    // Into no log.
    removeScratchPath("MARLEK.DAT");
    LogSession session;
    beginLogUpdate(session, RateSettings{});
    rewriteLog(session, {numberedEntry(2), numberedEntry(1)});
    EXPECT_EQ(session.current.size(), 2u);
    EXPECT_TRUE(session.rewrite.exists);
    endLogUpdate(session);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), numberedLines({2, 1}));
}

// A session that rewrites nothing writes nothing: not even the log's line
// ends change, and no log appears where there was none.
TEST_F(MergeSessionTest, NothingToDoWritesNothing) {
    putFile("MARLEK.DAT", typedNumberedLines({1, 2}));
    const FileIdentity before = identityOf("MARLEK.DAT");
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
    LogSession session;
    beginLogUpdate(session, RateSettings{});
    endLogUpdate(session);
    EXPECT_FALSE(pathPresent("MARLEK.DAT"));
    EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
}

TEST_F(MergeSessionTest, ADamagedLineEndsWithNothingWritten) {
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
TEST_F(MergeSessionTest, AFailedOperationLeavesTheLogWhole) {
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

}  // namespace

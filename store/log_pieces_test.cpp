#include "store/log_pieces.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/file_faults.h"
#include "store/log_file.h"
#include "testing/example_log_entries.h"
#include "testing/file_fault_test.h"
#include "testing/scratch_directory.h"

namespace {

class LogPiecesTest : public FileFaultTest {};

// Pieces that follow on in the same bytes are one, unless the caller keeps
// them apart; pieces of another log come after, at their new places.
TEST_F(LogPiecesTest, PiecesThatFollowOnAreJoined) {
    LogPieces log;
    keepOldBytes(log, 0, 10);
    keepOldBytes(log, 10, 25);
    keepOldBytes(log, 30, 40);          // a gap: a piece of its own
    keepOldBytes(log, 40, 50, true);    // placed already: not joined to one that is not
    addNewLine(log, logEntryOf(ExampleEntry{}));
    addNewLine(log, logEntryOf(ExampleEntry{.day = 4}));
    addTextBytes(log, 0, 0, 3, false);  // kept apart
    ASSERT_EQ(log.pieces.size(), 5u);
    EXPECT_EQ(log.pieces[0].to, 25);
    EXPECT_EQ(log.pieces[1].at, 25);
    EXPECT_TRUE(log.pieces[2].placed);
    EXPECT_EQ(textOf(log.texts, log.pieces[3]),
              logLineOf(ExampleEntry{}) + logLineOf(ExampleEntry{.day = 4}));
    EXPECT_EQ(log.pieces[4].at, 45 + static_cast<std::int64_t>(log.texts[0].size()));
    EXPECT_EQ(log.length, log.pieces[4].at + 3);

    LogPieces more;
    keepOldBytes(more, 5, 6);
    addNewLine(more, logEntryOf(ExampleEntry{.day = 9}));
    const std::int64_t before = log.length;
    appendPieces(log, std::move(more));
    ASSERT_EQ(log.pieces.size(), 7u);
    EXPECT_EQ(log.pieces[5].at, before);
    EXPECT_EQ(textOf(log.texts, log.pieces[6]), logLineOf(ExampleEntry{.day = 9}));
}

// The pieces come out in order, old bytes read a piece of a megabyte at a
// time, whatever the size of a piece.
TEST_F(LogPiecesTest, ThePiecesAreWrittenInOrder) {
    std::string old;
    for (int i = 0; old.size() < 3 * (1 << 20) + 100; ++i) old += logLineOf(ExampleEntry{.day = 1 + i % 28});
    putFile("OLD.DAT", old);
    LogPieces log;
    keepOldBytes(log, 7, static_cast<std::int64_t>(old.size()) - 9);
    addNewLine(log, logEntryOf(ExampleEntry{}));
    keepOldBytes(log, 0, 7);
    TextFile out;
    createForWriting(out, "NEW.DAT");
    const int fd = ::open("OLD.DAT", O_RDONLY);
    ASSERT_GE(fd, 0);
    writePieces(log, fd, "OLD.DAT", out);
    closeFile(out);
    EXPECT_EQ(fileBytes("NEW.DAT"), old.substr(7, old.size() - 16) + logLineOf(ExampleEntry{}) + old.substr(0, 7));

    // A log cut short behind the copy is error 100; a failed read its own.
    LogPieces past;
    keepOldBytes(past, 0, static_cast<std::int64_t>(old.size()) + 1);
    EXPECT_EXIT(
        {
            TextFile again;
            createForWriting(again, "NEW.DAT");
            writePieces(past, fd, "OLD.DAT", again);
            std::exit(0);
        },
        testing::ExitedWithCode(100), "Runtime error 100 at read OLD\\.DAT\\.");
    EXPECT_EXIT(
        {
            TextFile again;
            createForWriting(again, "NEW.DAT");
            planFault({1, EIO});
            writePieces(log, fd, "OLD.DAT", again);
            std::exit(0);
        },
        testing::ExitedWithCode(162), "Runtime error 162 at read OLD\\.DAT\\.");
    ::close(fd);
}

// A log of writebackBytes or more gets its room on disk before its first
// byte, and its bytes are started on their way as they go, the lines written
// anew still in their places among the old bytes. A file system that gives
// no room ahead is written all the same; a disk without the room fails
// before any byte is written, and every other failure of those steps ends
// the program too.
TEST_F(LogPiecesTest, ALongLogIsGivenItsRoomAndSentOnItsWay) {
    std::string old;
    for (int i = 0; old.size() < writebackBytes + (3 << 19); ++i) old += logLineOf(ExampleEntry{.day = 1 + i % 28});
    putFile("OLD.DAT", old);
    const auto middle = static_cast<std::int64_t>(old.size() / 2 / 100 * 100);
    LogPieces log;
    keepOldBytes(log, 0, middle);
    addNewLine(log, logEntryOf(ExampleEntry{.day = 29}));
    keepOldBytes(log, middle, static_cast<std::int64_t>(old.size()));
    addNewLine(log, logEntryOf(ExampleEntry{.day = 30}));
    const std::string expected = old.substr(0, static_cast<std::size_t>(middle)) + logLineOf(ExampleEntry{.day = 29}) +
                                 old.substr(static_cast<std::size_t>(middle)) + logLineOf(ExampleEntry{.day = 30});
    const int fd = ::open("OLD.DAT", O_RDONLY);
    ASSERT_GE(fd, 0);
    // The room is the first operation after the file is made.
    auto write = [&](FaultPlan plan) {
        TextFile out;
        createForWriting(out, "NEW.DAT");
        planFault(plan);
        writePieces(log, fd, "OLD.DAT", out);
        closeFile(out);
    };
    for (int roomError : {0, EOPNOTSUPP}) {
        write({roomError == 0 ? 0 : 1, roomError});
        EXPECT_EQ(fileBytes("NEW.DAT"), expected) << roomError;
    }
    EXPECT_EXIT(write({1, ENOSPC}), testing::ExitedWithCode(101), "Runtime error 101 at write NEW\\.DAT\\.");
    EXPECT_EQ(fileBytes("NEW.DAT"), "");
    auto make = [&] {
        TextFile out;
        createForWriting(out, "NEW.DAT");
        writePieces(log, fd, "OLD.DAT", out);
    };
    sweepFileFaults(fileOperationsOf(make),
                    {EIO, 162, "Runtime error 162 at (createForWriting|write|fsync) NEW|read OLD"}, [] {},
                    make, [](int) {});
    ::close(fd);
}

}  // namespace

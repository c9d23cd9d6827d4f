/*
 * Checks the setting and the positions both by their exact bytes on disk and by reading them back,
 * then the damaged and missing files, the lookup of positions and the facts of the log. The data
 * directory is mostly given as the empty string, so that the files lie in the test's current
 * directory and are named without a path.
 */
#include "store/sync_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/scratch_directory_test.h"

namespace {

using SyncStateTest = ScratchDirectoryTest;

TEST_F(SyncStateTest, TheSettingIsTheMachineThenTheFolder) {
    SyncSetting setting;
    EXPECT_FALSE(readSyncSetting("", setting));
    writeSyncSetting("", {"3F9A2C7B", "/srv/sync/marlek"});
    EXPECT_EQ(fileBytes("MARLEK.SYN"), "3F9A2C7B\r\n/srv/sync/marlek\r\n");
    ASSERT_TRUE(readSyncSetting("", setting));
    EXPECT_EQ(setting.machine, "3F9A2C7B");
    EXPECT_EQ(setting.folder, "/srv/sync/marlek");
    // Off: the machine stays, the folder goes.
    writeSyncSetting("", {"3F9A2C7B", ""});
    ASSERT_TRUE(readSyncSetting("", setting));
    EXPECT_EQ(setting.machine, "3F9A2C7B");
    EXPECT_EQ(setting.folder, "");
}

// The slash belongs to the argument, since names are simply appended to it. The folder with a
// blank shows that the line is not split into words.
TEST_F(SyncStateTest, TheSettingIsInTheDataDirectory) {
    std::filesystem::create_directory("data");
    writeSyncSetting("data/", {"3F9A2C7B", "/a b/c"});
    EXPECT_EQ(fileBytes("data/MARLEK.SYN"), "3F9A2C7B\r\n/a b/c\r\n");
    EXPECT_FALSE(pathPresent("MARLEK.SYN"));
    SyncSetting setting;
    ASSERT_TRUE(readSyncSetting("data/", setting));
    EXPECT_EQ(setting.folder, "/a b/c");
}

TEST_F(SyncStateTest, ADamagedSettingEnds106) {
    putFile("MARLEK.SYN", "my laptop\r\n/srv\r\n");
    SyncSetting setting;
    // The call ends the process, so gtest runs it in a child and matches what that writes to
    // standard error; the pattern is a regular expression, hence the escaped dot.
    EXPECT_EXIT(readSyncSetting("", setting), testing::ExitedWithCode(106),
                "MARLEK\\.SYN line 1: not a machine id");
}

SyncPositions examplePositions() {
    SyncPositions positions;
    positions.folder = "/srv/sync";
    positions.log = {true, 4321, 1798260164839293776, 10954631};
    positions.journals = {{"3F9A2C7B", 1, 170, 3, 2, 2, 0}, {"5B0C11D2", 2, 99, 4, 7, 1, 1}};
    // The ids differ only in their number, 9 and 10: as text 10 would come first, by number 9
    // does, so the order in the file shows which of the two is used.
    positions.deleted = {{"5B0C11D2:10", "3F9A2C7B"}, {"5B0C11D2:9", "5B0C11D2"}};
    return positions;
}

TEST_F(SyncStateTest, PositionsReadBackAsWritten) {
    writeSyncPositions("", examplePositions());
    // Deletes in the ids' order, whatever the table's.
    EXPECT_EQ(fileBytes("MARLEK.POS"),
              "FOLDER /srv/sync\r\n"
              "LOG 4321 1798260164839293776 10954631\r\n"
              "JOURNAL 3F9A2C7B 1 170 3 2 2 0\r\n"
              "JOURNAL 5B0C11D2 2 99 4 7 1 1\r\n"
              "DELETED 5B0C11D2:9 5B0C11D2\r\n"
              "DELETED 5B0C11D2:10 3F9A2C7B\r\n"
              "END\r\n");
    // Read into a fresh object and compared field by field, so a failure names the part that was
    // lost.
    SyncPositions read;
    ASSERT_TRUE(readSyncPositions("", read));
    const SyncPositions written = examplePositions();
    EXPECT_EQ(read.folder, written.folder);
    EXPECT_EQ(read.log, written.log);
    EXPECT_EQ(read.journals, written.journals);
    EXPECT_EQ(read.deleted, written.deleted);
}

TEST_F(SyncStateTest, NoLogIsWrittenSo) {
    SyncPositions positions;
    positions.folder = "/srv";
    writeSyncPositions("", positions);
    EXPECT_EQ(fileBytes("MARLEK.POS"), "FOLDER /srv\r\nLOG -\r\nEND\r\n");
    SyncPositions read;
    ASSERT_TRUE(readSyncPositions("", read));
    EXPECT_FALSE(read.log.exists);
}

TEST_F(SyncStateTest, PositionsNotReadWholeAreNone) {
    SyncPositions read;
    EXPECT_FALSE(readSyncPositions("", read));
    // In turn: no END, a word where a number belongs, a JOURNAL line of six words instead of
    // eight, no FOLDER line first, a line after END, and a deleted id without its number.
    for (const char* bytes : {"FOLDER /srv\r\nLOG -\r\n", "FOLDER /srv\r\nLOG -\r\nJOURNAL 3F9A2C7B 1 x 3 2 0 0\r\nEND\r\n",
                              "FOLDER /srv\r\nLOG -\r\nJOURNAL 3F9A2C7B 1 170 3 2\r\nEND\r\n",
                              "LOG -\r\nEND\r\n", "FOLDER /srv\r\nEND\r\nLOG -\r\n",
                              "FOLDER /srv\r\nDELETED 3F9A2C7B 3F9A2C7B\r\nEND\r\n"}) {
        putFile("MARLEK.POS", bytes);
        EXPECT_FALSE(readSyncPositions("", read)) << bytes;
        // The same object serves all the cases, so journals left over from a broken file would
        // show here.
        EXPECT_TRUE(read.journals.empty());
    }
}

// 4A000000 sorts between the two machines of the example, so the new position has to land at index
// 1 and not at the end.
TEST_F(SyncStateTest, APositionIsMadeInTheMachinesOrder) {
    SyncPositions positions = examplePositions();
    EXPECT_EQ(findPosition(positions, "4A000000"), nullptr);
    positionOf(positions, "4A000000").offset = 5;
    ASSERT_EQ(positions.journals.size(), 3u);
    EXPECT_EQ(positions.journals[1].machine, "4A000000");
    EXPECT_EQ(findPosition(positions, "4A000000")->offset, 5);
    // Comparing addresses shows that the position already there is given, not a copy or a second
    // one.
    EXPECT_EQ(&positionOf(positions, "3F9A2C7B"), &positions.journals[0]);
}

TEST_F(SyncStateTest, TheLogsFactsChangeWithItsRewriteAndItsEdit) {
    EXPECT_FALSE(logFactsOf("MARLEK.DAT").exists);
    putFile("MARLEK.DAT", "a\r\n");
    const LogFacts first = logFactsOf("MARLEK.DAT");
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 3);
    // A second look at an untouched file has to give equal facts, or each run would take the log
    // for changed.
    EXPECT_EQ(logFactsOf("MARLEK.DAT"), first);
    // The same three bytes under another name: the size cannot tell the files apart after the
    // rename, so the inode or the change time has to. Both files exist at once, so they cannot
    // share an inode.
    putFile("NEW.DAT", "a\r\n");
    std::filesystem::rename("NEW.DAT", "MARLEK.DAT");
    EXPECT_NE(logFactsOf("MARLEK.DAT"), first);
}

}  // namespace

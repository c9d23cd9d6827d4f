#include "browser/delete_entries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/browser_table.h"
#include "testing/browser_tables.h"
#include "console/keyboard.h"
#include "console/scripted_keys.h"
#include "console/screen.h"
#include "store/file_faults.h"
#include "store/text_file.h"
#include "testing/case_names.h"
#include "testing/scratch_directory.h"

namespace {

using browser_test::logLine;

std::string linesOf(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += logLine(n);
    return text;
}

void selectRun(BrowserTable& table, int first, int last) {
    for (int i = first; i <= last; ++i) entryAt(table, i).selected = true;
}

class DeleteEntriesTest : public testing::Test {
protected:
    void SetUp() override {
        enterScratchDirectory(scratch);
        resetScreen();
        clearScriptedKeys();
        planFault({});
    }
    void TearDown() override {
        clearScriptedKeys();
        planFault({});
        leaveScratchDirectory(scratch);
    }
    // Writes the log, loads it as the browser does and marks first to last.
    BrowserTable loaded(const std::string& bytes, int first, int last) {
        putFile("MARLEK.DAT", bytes);
        BrowserTable table;
        EXPECT_TRUE(loadBrowserTable(table));
        selectRun(table, first, last);
        return table;
    }
    ScratchDirectory scratch;
};

TEST_F(DeleteEntriesTest, KeepsTheOtherLinesInOrder) {
    BrowserTable table = loaded(linesOf({1, 2, 3, 4, 5, 6, 7, 8}), 3, 5);
    EXPECT_EQ(deleteSelectedEntries(table).kept, 5);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 2, 6, 7, 8}));
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));
}

// Kept lines are written anew by the line writer: a line typed by hand comes
// back in the writer's form, blank lines are gone, and a line feed alone
// ends a line as well as CR LF does.
TEST_F(DeleteEntriesTest, KeptLinesComeBackInTheWritersForm) {
    const std::string bytes = logLine(1) + "\r\n" + "FRIJAN14 05 02 1992 00 2 12.5 0.3\n" +
                              logLine(3) + "   \r\n" + logLine(4);
    BrowserTable table = loaded(bytes, 3, 3);
    ASSERT_EQ(table.entryCount, 4);
    EXPECT_EQ(deleteSelectedEntries(table).kept, 3);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 2, 4}));
}

TEST_F(DeleteEntriesTest, FirstAndLastEntries) {
    BrowserTable table = loaded(linesOf({1, 2, 3}), 1, 1);
    entryAt(table, 3).selected = true;
    EXPECT_EQ(deleteSelectedEntries(table).kept, 1);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({2}));
}

TEST_F(DeleteEntriesTest, DeletingEveryEntryRemovesTheLog) {
    // A SORTFILE.DAT left by an earlier failure goes as well.
    putFile("SORTFILE.DAT", logLine(9));
    BrowserTable table = loaded(linesOf({1, 2, 3}), 1, 3);
    EXPECT_EQ(deleteSelectedEntries(table).kept, 0);
    EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT"));
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));
}

TEST_F(DeleteEntriesTest, InTheDataDirectoryUnderTheLogsOwnName) {
    std::filesystem::create_directory("data");
    putFile("MARLEK.CFG", " 1.2500000000E+01\r\n 3.0000000000E-01\r\ndata/\r\n");
    putFile("data/Marlek.dat", linesOf({1, 2, 3, 4}));
    BrowserTable table;
    ASSERT_TRUE(loadBrowserTable(table));
    ASSERT_EQ(table.entryCount, 4);
    selectRun(table, 2, 3);
    EXPECT_EQ(deleteSelectedEntries(table).kept, 2);
    EXPECT_EQ(fileBytes("data/Marlek.dat"), linesOf({1, 4}));
    EXPECT_FALSE(std::filesystem::exists("data/MARLEK.DAT"));
    EXPECT_FALSE(std::filesystem::exists("data/SORTFILE.DAT"));
    EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT"));
}

// Through a symbolic link the file it names is rewritten, beside itself; a
// delete of every entry leaves that file empty, so the link stays a link.
TEST_F(DeleteEntriesTest, ALinkedLogStaysLinked) {
    std::filesystem::create_directory("real");
    putFile("real/MARLEK.DAT", linesOf({1, 2, 3}));
    std::filesystem::create_symlink("real/MARLEK.DAT", "MARLEK.DAT");
    BrowserTable table;
    ASSERT_TRUE(loadBrowserTable(table));
    selectRun(table, 2, 2);
    EXPECT_EQ(deleteSelectedEntries(table).kept, 2);
    EXPECT_EQ(fileBytes("real/MARLEK.DAT"), linesOf({1, 3}));
    ASSERT_TRUE(loadBrowserTable(table));
    selectRun(table, 1, 2);
    EXPECT_EQ(deleteSelectedEntries(table).kept, 0);
    EXPECT_TRUE(std::filesystem::is_symlink("MARLEK.DAT"));
    EXPECT_EQ(fileBytes("real/MARLEK.DAT"), "");
    EXPECT_FALSE(std::filesystem::exists("real/SORTFILE.DAT"));
}

// The delete acts on the log as it now is. Another copy recorded a line in
// the middle and deleted one of the selected lines meanwhile: the rest of
// the selection goes, the new line stays.
TEST_F(DeleteEntriesTest, ActsOnTheLogAsItNowIs) {
    BrowserTable table = loaded(linesOf({1, 2, 3, 4, 5}), 2, 4);
    putFile("MARLEK.DAT", linesOf({1, 2, 9, 4, 5}));
    DeleteOutcome outcome = deleteSelectedEntries(table);
    EXPECT_EQ(outcome.kept, 3);
    EXPECT_EQ(outcome.missing, 1);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 9, 5}));
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));
}

// Identical lines are counted: one of two selected leaves the other.
TEST_F(DeleteEntriesTest, IdenticalLinesAreCounted) {
    BrowserTable table = loaded(linesOf({1, 2, 2, 2, 3}), 3, 4);
    EXPECT_EQ(deleteSelectedEntries(table).kept, 3);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 2, 3}));
}

// Every selected line gone already, or the whole log: nothing else changes.
TEST_F(DeleteEntriesTest, ASelectionDeletedMeanwhileLeavesTheRest) {
    BrowserTable table = loaded(linesOf({1, 2, 3}), 2, 2);
    putFile("MARLEK.DAT", linesOf({1, 3, 4}));
    DeleteOutcome outcome = deleteSelectedEntries(table);
    EXPECT_EQ(outcome.kept, 3);
    EXPECT_EQ(outcome.missing, 1);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 3, 4}));
    std::filesystem::remove("MARLEK.DAT");
    EXPECT_EQ(deleteSelectedEntries(table).missing, 1);
    EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT"));
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));
}

// Every file operation of a delete fails in turn. Up to the rename the log
// stays byte for byte as it was; after it (the directory's flush) the new
// log is in place. Either way the program ends with the error's number and
// leaves no SORTFILE.DAT behind.
struct SweepCase {
    const char* name;
    int first;
    int last;
    std::vector<int> kept;
};

class DeleteFaultSweepTest : public DeleteEntriesTest,
                             public testing::WithParamInterface<SweepCase> {};

TEST_P(DeleteFaultSweepTest, LogIsOldOrNewNeverLost) {
    const SweepCase& c = GetParam();
    const std::string before = linesOf({1, 2, 3, 4, 5, 6});
    const std::string after = linesOf(c.kept);
    BrowserTable table = loaded(before, c.first, c.last);

    // A clean run first, to count the operations.
    planFault({});
    deleteSelectedEntries(table);
    const int operations = fileOperationsSinceLastPlan();
    ASSERT_GT(operations, 0);
    // The commit point: for a rewrite the rename, followed by the three
    // operations that flush the directory; for a delete of all, the erase
    // of the log, the last operation.
    const int afterCommit = c.kept.empty() ? 0 : 3;

    for (int n = 1; n <= operations; ++n) {
        putFile("MARLEK.DAT", before);
        std::filesystem::remove("SORTFILE.DAT");
        EXPECT_EXIT(
            {
                planFault({n, EIO});
                deleteSelectedEntries(table);
                std::exit(0);
            },
            testing::ExitedWithCode(162), "Runtime error 162 at ")
            << "operation " << n;
        EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT")) << "operation " << n;
        if (n <= operations - afterCommit) {
            EXPECT_EQ(fileBytes("MARLEK.DAT"), before) << "operation " << n;
        } else if (c.kept.empty()) {
            EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT")) << "operation " << n;
        } else {
            EXPECT_EQ(fileBytes("MARLEK.DAT"), after) << "operation " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Deletes, DeleteFaultSweepTest,
    testing::Values(SweepCase{"SomeKept", 2, 4, {1, 5, 6}}, SweepCase{"NoneKept", 1, 6, {}}),
    CaseName());

// The question before a delete.
struct AnswerCase {
    const char* name;
    std::string keys;
    int first;
    int last;
    bool deleted;
    bool done;
    std::vector<int> left;
};

class ConfirmDeleteTest : public DeleteEntriesTest,
                          public testing::WithParamInterface<AnswerCase> {};

TEST_P(ConfirmDeleteTest, AnswerDecides) {
    const AnswerCase& c = GetParam();
    BrowserTable table = loaded(linesOf({1, 2, 3, 4}), c.first, c.last);
    scriptText(c.keys);
    bool done = true;
    bool logChanged = false;
    EXPECT_EQ(confirmAndDelete(table, done, logChanged), c.deleted);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(logChanged, c.deleted);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf(c.left));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmDeleteTest,
    testing::Values(AnswerCase{"No", "N", 2, 3, false, true, {1, 2, 3, 4}},
                    AnswerCase{"OtherKeysThenNo", "xq\r n", 2, 3, false, true, {1, 2, 3, 4}},
                    AnswerCase{"Yes", "Y", 2, 3, true, false, {1, 4}},
                    AnswerCase{"OtherKeysThenYes", "a\x1by", 2, 3, true, false, {1, 4}},
                    AnswerCase{"YesToAll", "y", 1, 4, true, true, {}}),
    CaseName());

}  // namespace

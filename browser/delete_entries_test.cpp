#include "browser/delete_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/browser_table.h"
#include "testing/browser_tables.h"
#include "console/keyboard.h"
#include "console/scripted_keys.h"
#include "console/screen.h"
#include "testing/case_names.h"
#include "testing/file_fault_test.h"
#include "testing/screen_cells.h"

namespace {

using browser_test::logLine;

std::string linesOf(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += logLine(n);
    return text;
}

void selectRun(BrowserTable& table, int first, int last) {
    for (int i = first; i <= last; ++i) entryAt(table, i).entry.selected = true;
}

class DeleteEntriesTest : public FileFaultTest {
protected:
    void SetUp() override {
        FileFaultTest::SetUp();
        resetScreen();
        clearScriptedKeys();
    }
    void TearDown() override {
        clearScriptedKeys();
        FileFaultTest::TearDown();
    }
    // Writes the log, loads it as the browser does and marks first to last.
    BrowserTable loaded(const std::string& bytes, int first, int last) {
        putFile("MARLEK.DAT", bytes);
        BrowserTable table;
        EXPECT_TRUE(loadBrowserTable(table));
        selectRun(table, first, last);
        return table;
    }
};

// The question before a delete, and the selected entries it deletes (the
// rewrite itself is the store's, store/log_delete_test.cpp).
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

// The delete takes the table's selected entries, each as the line it was
// loaded from (a hand-typed one included), out of the log the table was
// loaded from, in the data directory of the configuration.
TEST_F(DeleteEntriesTest, TheSelectedLinesGoFromTheLogTheTableCameFrom) {
    std::filesystem::create_directory("data");
    putFile("MARLEK.CFG", " 1.2500000000E+01\r\n 3.0000000000E-01\r\ndata/\r\n");
    putFile("data/Marlek.dat", logLine(1) + "FRIJAN14 05 02 1992 00 2 12.5 0.3\n" + logLine(3) + logLine(4));
    BrowserTable table;
    ASSERT_TRUE(loadBrowserTable(table));
    selectRun(table, 2, 3);
    scriptText("Y");
    bool done = true;
    bool logChanged = false;
    EXPECT_TRUE(confirmAndDelete(table, done, logChanged));
    EXPECT_FALSE(done);
    EXPECT_EQ(fileBytes("data/Marlek.dat"), linesOf({1, 4}));
    EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT"));
}

}  // namespace

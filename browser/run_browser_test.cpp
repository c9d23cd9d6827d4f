#include "browser/run_browser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "browser/browser_screen.h"
#include "browser/browser_table.h"
#include "testing/browser_tables.h"
#include "console/keyboard.h"
#include "console/scripted_keys.h"
#include "console/printer.h"
#include "console/screen.h"
#include "testing/case_names.h"
#include "testing/scratch_directory.h"
#include "testing/screen_cells.h"

namespace {

using browser_test::logLine;
using browser_test::paintList;

constexpr int down = scan::down, up = scan::up, pgDn = scan::pageDown;

std::string linesUpTo(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += logLine(n);
    return text;
}

class RunBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        enterScratchDirectory(scratch);
        resetScreen();
        fillLiveScreen(Cell{' ', 7, 1});
        clearScriptedKeys();
    }
    void TearDown() override {
        clearScriptedKeys();
        closePrinter();
        leaveScratchDirectory(scratch);
    }

    // Runs the browser on keys. True when it returned; false when it was
    // still waiting for a key once the keys ran out, its screen as it stood.
    bool run(const std::vector<int>& keys) {
        clearScriptedKeys();
        for (int key : keys) scriptKeys({key});
        if (keys.empty()) scriptText("");
        LogCounts counts;
        try {
            runBrowser(done, logChanged, counts);
        } catch (const KeysExhausted&) {
            return false;
        }
        return true;
    }

    // The table as the browser loads it now, for the expected rows.
    static BrowserTable current() {
        BrowserTable table;
        loadBrowserTable(table);
        return table;
    }

    static std::string printed() { return fileBytes("LPT1"); }

    bool done = false;
    bool logChanged = false;
    ScratchDirectory scratch;
};

// What the frame, list and total line show.
void paintBrowser(ExpectedScreen& e, const BrowserTable& table, int topIndex, const std::string& total) {
    Screen saved = screen();
    // The frame is painted by the drawing code itself on a scratch model:
    // its cells are checked cell by cell in the screen tests.
    resetScreen();
    const PictureCell& corner = e.cells[0][0];
    fillLiveScreen(Cell{corner.ch, static_cast<std::uint8_t>(corner.fg), static_cast<std::uint8_t>(corner.bg)});
    drawBrowserFrame();
    paintFromLiveScreen(e, 13, 24);
    screen() = saved;
    paintList(e, table, topIndex, total);
}

// The whole screen as the browser shows table with entries first to last
// selected and topIndex on the top row.
void expectShownWithRun(BrowserTable table, int first, int last, int topIndex,
                        const std::string& total) {
    for (int i = first; i <= last; ++i) entryAt(table, i).entry.selected = true;
    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    paintBrowser(e, table, topIndex, total);
    expectScreen(e);
}

// From the top of the list: Down twice to entry 3, Space, Down twice more,
// then the keys given.
std::vector<int> selectThreeToFive(std::initializer_list<int> then = {}) {
    std::vector<int> keys = {0, down, 0, down, ' ', 0, down, 0, down};
    keys.insert(keys.end(), then);
    return keys;
}

TEST_F(RunBrowserTest, NoLogShowsTheMessageUntilAKey) {
    EXPECT_FALSE(run({}));
    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    paintBrowser(e, BrowserTable{}, -1, "       ");
    paint(e, 31, 18, "MARLEK.DAT NOT FOUND", 11, 0);
    expectScreen(e);

    resetScreen();
    fillLiveScreen(Cell{'x', 7, 4});
    EXPECT_TRUE(run({'q'}));
    EXPECT_TRUE(done);
    EXPECT_FALSE(logChanged);
    ExpectedScreen cleared = expectedScreen(Cell{'x', 7, 4});
    for (int row = 13; row <= 24; ++row) paint(cleared, 1, row, std::string(77, ' '), 7, 1);
    expectScreen(cleared);
}

// An existing log without entries: the frame, no rows, a total of 0.00, and
// only ENTER means anything.
class EmptyLogTest : public RunBrowserTest, public testing::WithParamInterface<const char*> {};

TEST_P(EmptyLogTest, OnlyEnterLeaves) {
    putFile("MARLEK.DAT", GetParam());
    EXPECT_FALSE(run({0, down, 0, pgDn, ' ', 'D', 'd', 'P', 'p', 0, up, ' ', 'D'}));
    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    paintBrowser(e, BrowserTable{}, -1, "   0.00");
    expectScreen(e);
    EXPECT_EQ(printed(), "");
    EXPECT_TRUE(run({'D', keyEnter}));
    EXPECT_TRUE(done);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Logs, EmptyLogTest, testing::Values("", "\r\n   \r\n\n"),
                         [](const testing::TestParamInfo<const char*>& log) {
                             return std::string(*log.param == '\0' ? "EmptyFile" : "BlankLinesOnly");
                         });

TEST_F(RunBrowserTest, StartsOnTheFirstEntry) {
    putFile("MARLEK.DAT", linesUpTo(10));
    EXPECT_FALSE(run({}));
    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    paintBrowser(e, current(), -1, "   0.00");
    expectScreen(e);
    // The cost comes from the line's own rates: 1 minute at 12.80 an hour.
    EXPECT_EQ(rowText(18).substr(18, 43), " 02:05p   FRI 01 JAN 92   00:01   $   0.21 ");
}

TEST_F(RunBrowserTest, UnacceptedKeysChangeNothing) {
    putFile("MARLEK.DAT", linesUpTo(10));
    EXPECT_FALSE(run({0, down}));
    const Screen before = screen();
    EXPECT_FALSE(run({0, down, keyEscape, 'x', 'Y', 'n', 0, scan::f1, 0, scan::home, 0, scan::end, 9}));
    EXPECT_EQ(screen().cells, before.cells);
    // Down's scan code is the letter P, yet it prints nothing.
    EXPECT_EQ(printed(), "");
}

TEST_F(RunBrowserTest, SelectionShowsLightCyanAndItsTotal) {
    putFile("MARLEK.DAT", linesUpTo(10));
    // Space on entry 4, then Down twice: entries 4 to 6.
    EXPECT_FALSE(run({0, down, 0, down, 0, down, ' ', 0, down, 0, down}));
    // 0.85 + 1.07 + 1.28
    expectShownWithRun(current(), 4, 6, 4, "   3.20");
}

TEST_F(RunBrowserTest, EnterLeavesInEitherMode) {
    putFile("MARLEK.DAT", linesUpTo(4));
    EXPECT_TRUE(run({keyEnter}));
    EXPECT_TRUE(done);
    EXPECT_TRUE(run({' ', 0, down, keyEnter}));
    EXPECT_TRUE(done);
    EXPECT_FALSE(logChanged);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesUpTo(4));
}

TEST_F(RunBrowserTest, DeleteOutsideSelectionDoesNothing) {
    putFile("MARLEK.DAT", linesUpTo(4));
    EXPECT_FALSE(run({0, down, 'D', 'd', 'Y'}));
    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    paintBrowser(e, current(), 0, "   0.00");
    expectScreen(e);
    EXPECT_FALSE(logChanged);
}

TEST_F(RunBrowserTest, DeleteRefusedKeepsEverything) {
    putFile("MARLEK.DAT", linesUpTo(8));
    std::vector<int> keys = selectThreeToFive({'D'});
    EXPECT_FALSE(run(keys));
    EXPECT_EQ(rowText(23).substr(23, 32), deletePrompt);
    EXPECT_EQ(cellAt(24, 23).fg, 14);
    EXPECT_EQ(cellAt(24, 23).bg, 0);

    keys.insert(keys.end(), {'x', keyEnter, 'n'});
    EXPECT_FALSE(run(keys));
    // 0.64 + 0.85 + 1.07
    expectShownWithRun(current(), 3, 5, 3, "   2.56");
    EXPECT_FALSE(logChanged);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesUpTo(8));
}

TEST_F(RunBrowserTest, DeleteConfirmedReopensOnWhatIsLeft) {
    putFile("MARLEK.DAT", linesUpTo(8));
    EXPECT_TRUE(run(selectThreeToFive({'D', 'Y'})));
    EXPECT_FALSE(done);
    EXPECT_TRUE(logChanged);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), logLine(1) + logLine(2) + logLine(6) + logLine(7) + logLine(8));
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));

    // The next run starts afresh on the rewritten log.
    EXPECT_FALSE(run({}));
    EXPECT_TRUE(done);
    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    for (int row = 13; row <= 24; ++row) paint(e, 1, row, std::string(77, ' '), 7, 1);
    paintBrowser(e, current(), -1, "   0.00");
    expectScreen(e, {.fromRow = 13, .toRow = 24});
    EXPECT_EQ(rowText(19).substr(18, 43), formatBrowserRow(entryAt(current(), 2)));
    EXPECT_EQ(rowText(20).substr(32, 2), "06");
}

TEST_F(RunBrowserTest, DeletingEveryEntryEndsTheBrowser) {
    putFile("MARLEK.DAT", linesUpTo(4));
    // Anchor on the last entry, cursor on the first.
    EXPECT_TRUE(run({0, pgDn, ' ', 0, scan::pageUp, 'd', 'y'}));
    EXPECT_TRUE(done);
    EXPECT_TRUE(logChanged);
    EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT"));
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));
}

// Printing: every entry, or in selection mode all or the selected run.
struct PrintCase {
    const char* name;
    std::vector<int> keys;
    int firstPrinted;
    int lastPrinted;
};

class PrintTest : public RunBrowserTest, public testing::WithParamInterface<PrintCase> {};

TEST_P(PrintTest, PrintsTheRowsAndAnEmptyLine) {
    const PrintCase& c = GetParam();
    putFile("MARLEK.DAT", linesUpTo(8));
    EXPECT_FALSE(run(c.keys));
    const BrowserTable table = current();
    std::string expected;
    for (int i = c.firstPrinted; i <= c.lastPrinted; ++i) expected += formatBrowserRow(entryAt(table, i)) + "\r\n";
    expected += "\r\n";
    EXPECT_EQ(printed(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Prints, PrintTest,
    testing::Values(PrintCase{"AllOutsideSelection", {0, down, 'P'}, 1, 8},
                    PrintCase{"SelectedRun", selectThreeToFive({'p', 's'}), 3, 5},
                    PrintCase{"AllInSelection", selectThreeToFive({'p', 'x', 'A'}), 1, 8},
                    PrintCase{"SelectedWithCapital", {' ', 'P', 'q', 'S'}, 1, 1}),
    CaseName());

TEST_F(RunBrowserTest, PrintLeavesTheScreenAndSelection) {
    putFile("MARLEK.DAT", linesUpTo(8));
    std::vector<int> keys = selectThreeToFive({'p'});
    EXPECT_FALSE(run(keys));
    EXPECT_EQ(rowText(23).substr(23, 32), printPrompt);
    EXPECT_EQ(cellAt(30, 23).fg, 14);
    EXPECT_EQ(printed(), "");

    keys.push_back('a');
    EXPECT_FALSE(run(keys));
    expectShownWithRun(current(), 3, 5, 3, "   2.56");

    // Outside selection mode the screen stays exactly as it was.
    putFile("LPT1", "");
    EXPECT_FALSE(run({0, down}));
    const Screen before = screen();
    EXPECT_FALSE(run({0, down, 'P'}));
    EXPECT_EQ(screen().cells, before.cells);
}

}  // namespace

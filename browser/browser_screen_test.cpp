/*
 * Draws the parts of the browser's screen and compares the cells with an expected screen painted
 * separately. The expected frame is spelled out in character and colour numbers, not in the
 * constants the drawing code uses, so a wrong constant would show. Starting from a known fill lets
 * the whole-screen comparisons catch stray writes as well as missing ones.
 */
#include "browser/browser_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/browser_tables.h"
#include "console/screen.h"
#include "testing/case_names.h"
#include "testing/screen_cells.h"

namespace {

using browser_test::makeEntry;
using browser_test::paintList;
using browser_test::tableOf;

// The row is the store's entry line (its layout tested there) of the
// table's entry, each field in its place.
TEST(FormatBrowserRow, IsTheBrowserRowOfTheTableEntry) {
    // 21:45 becomes 09:45p, the year keeps two digits, and 28.8 gets its second decimal.
    EXPECT_EQ(formatBrowserRow(makeEntry(21, 45, "SUN", 28, "JUN", 2010, 2, 15, 28.8)),
              " 09:45p   SUN 28 JUN 10   02:15   $  28.80 ");
}

class BrowserScreenTest : public testing::Test {
protected:
    // The browser draws over a main screen on blue.
    void SetUp() override {
        resetScreen();
        fillLiveScreen(Cell{' ', 7, 1});
    }
};

// Paints the expected frame into e; a test then paints its list, message or prompt on top, in the
// order the real drawing happens.
void paintFrame(ExpectedScreen& e) {
    paint(e, 18, 13, codes(201) + codes(205, 43) + codes(187), 4, 0);
    paint(e, 18, 14, codes(186), 4, 0);
    paint(e, 19, 14, "  TIME        DATE       ON-LINE    COST   ", 3, 0);
    paint(e, 62, 14, codes(186), 4, 0);
    paint(e, 18, 15, codes(199) + codes(196, 43) + codes(182), 4, 0);
    for (int row = 16; row <= 21; ++row) {
        const int left = row == 18 ? 204 : 186;
        const int right = row == 18 ? 185 : 186;
        paint(e, 18, row, codes(left) + std::string(43, ' ') + codes(right), 4, 0);
    }
    paint(e, 18, 22, codes(200) + codes(205, 4) + codes(203) + codes(205, 33) + codes(203) + codes(205, 4) +
                        codes(188),
            4, 0);
    paint(e, 23, 23, codes(186), 4, 0);
    paint(e, 24, 23, " TOTAL COST SELECTED  : ", 3, 0);
    paint(e, 48, 23, "$        ", 2, 0);
    paint(e, 57, 23, codes(186), 4, 0);
    paint(e, 23, 24, codes(200) + codes(205, 33) + codes(188), 4, 0);
    paint(e, 5, 13, "Use Up/Dn", 14, 1);
    paint(e, 5, 14, " Arrowns", 14, 1);
    paint(e, 5, 15, "to Scroll", 14, 1);
    paint(e, 5, 17, " Press D", 14, 1);
    paint(e, 5, 18, "to Delete", 14, 1);
    paint(e, 5, 20, " Press P", 14, 1);
    paint(e, 5, 21, "to Print", 14, 1);
    paint(e, 68, 15, "<ENTER>", 14, 1);
    paint(e, 68, 16, "To Exit", 14, 1);
    paint(e, 68, 19, "<SPACE>", 14, 1);
    paint(e, 68, 20, "Selects", 14, 1);
}

TEST_F(BrowserScreenTest, FrameCoversOnlyItsCells) {
    drawBrowserFrame();
    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    paintFrame(e);
    expectScreen(e);
    // The joints of the total box hang from the list frame's bottom edge.
    EXPECT_EQ(cellAt(23, 22).ch, 203);
    EXPECT_EQ(cellAt(57, 22).ch, 203);
}

// The total is the exact text expected after the dollar sign, padded on the left to seven
// characters.
struct ListCase {
    const char* name;
    int entryCount;
    int topIndex;
    int firstSelected;  // 0 for none
    int lastSelected;
    const char* total;
};

// SetUp comes from BrowserScreenTest, which has no parameter of its own, so WithParamInterface
// adds it.
class BrowserListTest : public BrowserScreenTest, public testing::WithParamInterface<ListCase> {};

TEST_P(BrowserListTest, RowsAndTotal) {
    const ListCase& c = GetParam();
    BrowserTable table = tableOf(c.entryCount);
    // A firstSelected of 0 fails i >= 1 at once, so nothing is marked; the loop that sums the
    // total relies on the same test.
    for (int i = c.firstSelected; i >= 1 && i <= c.lastSelected; ++i) entryAt(table, i).entry.selected = true;
    drawBrowserFrame();
    // drawBrowserFrame ends on a blue background and drawBrowserList sets the foreground alone, so
    // black has to be set here.
    setForeground(2);
    setBackground(0);
    Real total = 0;
    for (int i = c.firstSelected; i >= 1 && i <= c.lastSelected; ++i) total += entryAt(table, i).cost;
    drawBrowserList(table, c.topIndex, total);

    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    paintFrame(e);
    paintList(e, table, c.topIndex, c.total);
    expectScreen(e);
}

// In LastEntry, topIndex 8 puts entries 8 to 10 on rows 16 to 18 and leaves rows 19 to 21 blank,
// with the last entry on the cursor row.
INSTANTIATE_TEST_SUITE_P(
    Lists, BrowserListTest,
    testing::Values(
        // At the start rows 16 and 17 are blank and entries 1 to 4 follow.
        ListCase{"Start", 10, -1, 0, 0, "   0.00"},
        ListCase{"FewerThanFourEntries", 2, -1, 0, 0, "   0.00"},
        ListCase{"OneEntry", 1, -1, 0, 0, "   0.00"},
        ListCase{"Middle", 10, 2, 0, 0, "   0.00"},
        ListCase{"LastEntry", 10, 8, 0, 0, "   0.00"},
        // Entries 4 to 6: 4.04 + 5.05 + 6.06.
        ListCase{"SelectedRun", 10, 2, 4, 6, "  15.15"},
        ListCase{"NoEntries", 0, -1, 0, 0, "   0.00"}),
    CaseName());

// A blank row is 42 spaces: the frame's 43rd column is left as it was.
TEST_F(BrowserScreenTest, BlankRowLeavesTheLastColumn) {
    BrowserTable table = tableOf(1);
    // Column 61 is the last of the 43 list cells, 19 + 42. With topIndex -1, row 16 has no entry
    // and is drawn blank.
    moveCursor(61, 16);
    writeText("#");
    drawBrowserList(table, -1, 0);
    EXPECT_EQ(rowText(16).substr(18, 43), std::string(42, ' ') + "#");
}

TEST_F(BrowserScreenTest, ClearBlanksRowsThirteenToTwentyFour) {
    // Filling with x makes a cell blanked by mistake visible. The foreground 2 set next must show
    // in the cleared cells, as clearBrowserArea changes the background alone.
    fillLiveScreen(Cell{'x', 4, 0});
    setForeground(2);
    setBackground(0);
    clearBrowserArea();
    ExpectedScreen e = expectedScreen(Cell{'x', 4, 0});
    for (int row = 13; row <= 24; ++row) paint(e, 1, row, std::string(77, ' '), 2, 1);
    expectScreen(e);
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, 25);
}

TEST_F(BrowserScreenTest, NotFoundMessageOnTheCursorRow) {
    drawBrowserFrame();
    showLogNotFound();
    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    paintFrame(e);
    // Colour 11 is the bright form of cyan, 3, which setBright brings about.
    paint(e, 31, 18, "MARLEK.DAT NOT FOUND", 11, 0);
    expectScreen(e);
}

TEST_F(BrowserScreenTest, PromptsCoverTheTotalLineAndTheLabelComesBack) {
    BrowserTable table = tableOf(4);
    drawBrowserFrame();
    setForeground(2);
    setBackground(0);
    drawBrowserList(table, -1, 1.01);
    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    paintFrame(e);
    paintList(e, table, -1, "   1.01");

    for (const char* prompt : {deletePrompt, printPrompt}) {
        showPrompt(prompt);
        ExpectedScreen asked = e;
        paint(asked, 24, 23, prompt, 14, 0);
        expectScreen(asked, {.fromRow = 23, .toRow = 23});

        // The label and the dollar sign come back; the total returns with
        // the next list drawing.
        drawTotalLabel();
        ExpectedScreen label = e;
        // The prompt starts at column 24, so its character 25, counted from 0, is at column 49,
        // where the total goes. For printPrompt the seven left over begin with /S).
        paint(label, 49, 23, std::string(prompt).substr(25, 7), 14, 0);
        expectScreen(label, {.fromRow = 23, .toRow = 23});
        drawBrowserList(table, -1, 1.01);
        // Compares the whole screen, so one list drawing must have removed the last of the prompt
        // before the next one is tried.
        expectScreen(e);
    }
}

}  // namespace

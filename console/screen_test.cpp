/*
 * Checks the screen model by driving its free functions and reading the result back from screen(),
 * cellAt and rowText. The tests share the program's one model, so the fixture resets it before
 * each of them, and the expected 7 on 0 in untouched cells rests on that reset. Positions passed
 * to the helpers are 1-based like the cursor, while direct looks into marks are 0-based.
 */
#include "console/screen.h"
#include "testing/screen_cells.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ScreenTest : public testing::Test {
protected:
    void SetUp() override { resetScreen(); }
};

// The cast matters for codes above 127: a signed char would compare as negative and never equal
// the stored byte.
void expectCell(int column, int row, char ch, int fg, int bg) {
    const Cell& cell = cellAt(column, row);
    EXPECT_EQ(cell.ch, static_cast<std::uint8_t>(ch)) << "at " << column << "," << row;
    EXPECT_EQ(cell.fg, fg) << "at " << column << "," << row;
    EXPECT_EQ(cell.bg, bg) << "at " << column << "," << row;
}

TEST_F(ScreenTest, StartsBlankLightGreyOnBlackAtTopLeft) {
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, 1);
    EXPECT_EQ(screen().fg, 7);
    EXPECT_EQ(screen().bg, 0);
    expectCell(1, 1, ' ', 7, 0);
    expectCell(80, 25, ' ', 7, 0);
}

TEST_F(ScreenTest, TextTakesTheColoursInForceAndMovesTheCursor) {
    moveCursor(10, 3);
    setForeground(14);
    setBackground(1);
    writeText("AB");
    setForeground(2);
    writeChar('C');
    expectCell(10, 3, 'A', 14, 1);
    expectCell(11, 3, 'B', 14, 1);
    expectCell(12, 3, 'C', 2, 1);
    // The cell under the cursor is still untouched: setting a colour repaints nothing.
    expectCell(13, 3, ' ', 7, 0);
    EXPECT_EQ(screen().column, 13);
    EXPECT_EQ(screen().row, 3);
}

TEST_F(ScreenTest, WrapsAfterColumn80) {
    moveCursor(79, 4);
    // x and y fill columns 79 and 80, then z opens row 5 and leaves the cursor at column 2.
    writeText("xyz");
    expectCell(79, 4, 'x', 7, 0);
    expectCell(80, 4, 'y', 7, 0);
    expectCell(1, 5, 'z', 7, 0);
    EXPECT_EQ(screen().column, 2);
    EXPECT_EQ(screen().row, 5);
}

// The wrap happens with the write itself, not when a further character arrives.
TEST_F(ScreenTest, WritingTheLastColumnLeavesTheCursorAtTheNextRow) {
    moveCursor(80, 7);
    writeChar('q');
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, 8);
    expectCell(1, 8, ' ', 7, 0);
}

// Rows 1 to 25 are marked by their first letter so a scroll shows as a shift.
void markRows() {
    for (int row = 1; row <= screenRows; ++row) {
        moveCursor(1, row);
        // Gives 'A' on row 1 up to 'Y' on row 25. Writing in column 1 only steps the cursor right,
        // so even the last row does not scroll here.
        writeChar(static_cast<char>('A' + row - 1));
    }
}

TEST_F(ScreenTest, WritingPastTheBottomRightScrollsWithTheNewRowInTheColoursInForce) {
    setBackground(0);
    markRows();
    setForeground(15);
    setBackground(4);
    moveCursor(80, 25);
    // The character is stored on row 25 first and the wrap then scrolls, which is why it is found
    // on row 24 beside 'Y'.
    writeChar('!');
    // The old row 1 is gone, every row moved up one.
    expectCell(1, 1, 'B', 7, 0);
    expectCell(1, 24, 'Y', 7, 0);
    expectCell(80, 24, '!', 15, 4);
    for (int column = 1; column <= screenColumns; ++column) expectCell(column, 25, ' ', 15, 4);
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, 25);
}

TEST_F(ScreenTest, EndLineMovesToTheNextRowAndScrollsFromTheBottom) {
    markRows();
    moveCursor(30, 10);
    endLine();
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, 11);
    expectCell(1, 1, 'A', 7, 0);

    // Set before the scroll, since the new row takes the colours at that moment: background 2 with
    // the foreground still 7.
    setBackground(2);
    moveCursor(5, 25);
    endLine();
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, 25);
    expectCell(1, 1, 'B', 7, 0);
    expectCell(1, 24, 'Y', 7, 0);
    expectCell(1, 25, ' ', 7, 2);
    expectCell(80, 25, ' ', 7, 2);
}

TEST_F(ScreenTest, ClearScreenFillsWithTheColoursInForceAndHomesTheCursor) {
    markRows();
    setForeground(11);
    setBackground(1);
    moveCursor(40, 12);
    clearScreen();
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, 1);
    for (int row = 1; row <= screenRows; ++row) {
        // rowText compares characters alone, so the colours are checked separately at two opposite
        // corners.
        EXPECT_EQ(rowText(row), std::string(80, ' ')) << "row " << row;
    }
    expectCell(1, 1, ' ', 11, 1);
    expectCell(80, 25, ' ', 11, 1);
}

struct Position {
    int column;
    int row;
};

TEST_F(ScreenTest, MoveCursorOffTheScreenLeavesTheCursor) {
    // The first four have just one coordinate out, by one; a move is refused whole, so the valid
    // coordinate must not be taken over either.
    const Position outside[] = {{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}, {0, 0}, {81, 26}};
    moveCursor(12, 7);
    for (const Position& p : outside) {
        moveCursor(p.column, p.row);
        EXPECT_EQ(screen().column, 12) << p.column << "," << p.row;
        EXPECT_EQ(screen().row, 7) << p.column << "," << p.row;
    }
    // The limits themselves are valid positions.
    const Position corners[] = {{1, 1}, {80, 1}, {1, 25}, {80, 25}};
    for (const Position& p : corners) {
        moveCursor(p.column, p.row);
        EXPECT_EQ(screen().column, p.column);
        EXPECT_EQ(screen().row, p.row);
    }
}

TEST_F(ScreenTest, BrightAndDimWorkOnTheIntensityBitOnly) {
    struct Case {
        int colour;
        int bright;
        int dim;
    };
    // For example 2 becomes 2 | 8 = 10 and then 10 & 7 = 2, while 10 is bright already and stays
    // 10 until dimmed.
    const Case cases[] = {{0, 8, 0}, {2, 10, 2}, {7, 15, 7}, {10, 10, 2}, {14, 14, 6}, {8, 8, 0}};
    setBackground(3);
    for (const Case& c : cases) {
        setForeground(c.colour);
        setBright();
        EXPECT_EQ(screen().fg, c.bright) << "colour " << c.colour;
        setDim();
        EXPECT_EQ(screen().fg, c.dim) << "colour " << c.colour;
        EXPECT_EQ(screen().bg, 3);
    }
}

TEST_F(ScreenTest, ColoursKeepToTheirRanges) {
    setForeground(12);
    setBackground(5);
    EXPECT_EQ(screen().fg, 12);
    EXPECT_EQ(screen().bg, 5);
    // A background has no intensity bit; setting one colour keeps the other.
    setBackground(9);
    // 9 & 7 leaves 1.
    EXPECT_EQ(screen().bg, 1);
    EXPECT_EQ(screen().fg, 12);
}

// A mark lasts for the text it was set for: until the next colour is set.
// It scrolls with its row, and the cells keep their colours whatever mark.
TEST_F(ScreenTest, MarksGoWithTheTextAndEndAtTheNextColour) {
    setForeground(14);
    // Must follow setForeground, which would put the mark back to markNone.
    setMark(markReverse);
    moveCursor(1, 25);
    writeText("ab");
    setForeground(2);
    writeText("c");
    EXPECT_EQ(screen().marks[24][0], markReverse);
    EXPECT_EQ(screen().marks[24][1], markReverse);
    EXPECT_EQ(screen().marks[24][2], markNone);
    EXPECT_EQ(cellAt(1, 25), (Cell{'a', 14, 0}));
    setMark(markBold);
    endLine();  // scrolls: the row moves up with its marks, the new one bold
    EXPECT_EQ(screen().marks[23][0], markReverse);
    EXPECT_EQ(screen().marks[24][0], markBold);
    // Setting the colour also drops the bold mark, so clearScreen fills the grid with markNone and
    // the reverse marks on row 24 go.
    setBackground(1);
    clearScreen();
    EXPECT_EQ(screen().marks[23][0], markNone);
}

TEST_F(ScreenTest, RowTextGivesTheCodePageCodes) {
    moveCursor(1, 2);
    writeText("\xc9\xcd\xbb");
    const std::string row = rowText(2);
    // An assertion that stops the test, as substr below relies on the row's length; all 80 columns
    // are given, trailing spaces included.
    ASSERT_EQ(row.size(), 80u);
    EXPECT_EQ(row.substr(0, 4), "\xc9\xcd\xbb ");
}

}  // namespace

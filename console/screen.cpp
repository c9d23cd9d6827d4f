/*
 * Keeps one grid of cells and marks with a cursor and the colours in force, and changes it in
 * place. Text goes through writeChar, which stores a cell, then steps right or calls lineDown,
 * where the scrolling is done. Colours and mark are read at the moment of writing, so a change
 * affects later cells, not those already stored.
 */
#include "console/screen.h"

namespace {

Screen theScreen;

Cell blankCell() {
    Cell cell;
    cell.ch = ' ';
    cell.fg = static_cast<std::uint8_t>(theScreen.fg);
    cell.bg = static_cast<std::uint8_t>(theScreen.bg);
    return cell;
}

// Moving down from the bottom row scrolls the screen up one row; the new
// bottom row is blank in the colours in force.
void lineDown() {
    theScreen.column = 1;
    if (theScreen.row < screenRows) {
        ++theScreen.row;
        return;
    }
    // Runs from the top down so that each row is copied before it is overwritten; upwards, row 25
    // would end up in every row.
    for (int r = 0; r + 1 < screenRows; ++r) {
        theScreen.cells[r] = theScreen.cells[r + 1];
        theScreen.marks[r] = theScreen.marks[r + 1];
    }
    theScreen.cells[screenRows - 1].fill(blankCell());
    theScreen.marks[screenRows - 1].fill(theScreen.mark);
}

}  // namespace

Screen& screen() { return theScreen; }

void clearScreen() {
    for (auto& row : theScreen.cells) row.fill(blankCell());
    for (auto& row : theScreen.marks) row.fill(theScreen.mark);
    theScreen.column = 1;
    theScreen.row = 1;
}

void moveCursor(int column, int row) {
    if (column < 1 || column > screenColumns || row < 1 || row > screenRows) return;
    theScreen.column = column;
    theScreen.row = row;
}

void setForeground(int colour) {
    theScreen.fg = colour & 15;
    theScreen.mark = markNone;
}
void setBackground(int colour) {
    theScreen.bg = colour & 7;
    theScreen.mark = markNone;
}
void setMark(std::uint8_t mark) { theScreen.mark = mark; }
// Unlike setForeground, this leaves the mark in force.
void setBright() { theScreen.fg |= 8; }
void setDim() { theScreen.fg &= 7; }

void writeChar(char character) {
    Cell& cell = theScreen.cells[theScreen.row - 1][theScreen.column - 1];
    cell = blankCell();
    cell.ch = static_cast<std::uint8_t>(character);
    theScreen.marks[theScreen.row - 1][theScreen.column - 1] = theScreen.mark;
    if (theScreen.column < screenColumns) {
        ++theScreen.column;
    } else {
        lineDown();
    }
}

void writeText(std::string_view text) {
    for (char c : text) writeChar(c);
}

void endLine() { lineDown(); }

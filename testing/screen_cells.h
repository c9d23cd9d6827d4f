#pragma once
// The screen model read back cell by cell, and started afresh: for tests,
// which check every screen as cells. The program itself only writes the
// model and sends it.

#include <string>

#include "console/screen.h"

// Back to the start state: blank light grey on black, cursor at (1, 1).
inline void resetScreen() { screen() = Screen{}; }

// The cell at (column, row), 1-based.
inline const Cell& cellAt(int column, int row) { return screen().cells[row - 1][column - 1]; }

// The 80 code page 437 characters of a row, 1-based.
inline std::string rowText(int row) {
    std::string text;
    for (const Cell& cell : screen().cells[row - 1]) text += static_cast<char>(cell.ch);
    return text;
}

#pragma once
// The expected screen of a unit test: painted piece by piece, the way the
// program paints the real one, then compared with the live screen model cell
// by cell. Every screen's tests paint with these.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "console/screen.h"

struct ExpectedScreen {
    Screen model;
    // Cells whose characters are the program's own to choose (the credit
    // lines): only their colours are compared.
    std::array<std::array<bool, screenColumns>, screenRows> anyCharacter{};
};

// Every cell fill.
inline ExpectedScreen expectedScreen(Cell fill = Cell{}) {
    ExpectedScreen e;
    for (auto& row : e.model.cells) row.fill(fill);
    return e;
}

// The live screen as it stands, for a step that should change only part of
// it.
inline ExpectedScreen expectedFromLiveScreen() {
    ExpectedScreen e;
    e.model = screen();
    return e;
}

// text from (column, row) on, one cell a character, in fg on bg.
inline void paint(ExpectedScreen& e, int column, int row, std::string_view text, int fg, int bg) {
    for (char c : text) {
        e.model.cells[row - 1][column - 1] =
            Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(fg),
                 static_cast<std::uint8_t>(bg)};
        ++column;
    }
}

// count cells from (column, row) on whose characters may be anything: blanks
// or characters in fg, on bg.
inline void paintAnyCharacters(ExpectedScreen& e, int column, int row, int count, int fg, int bg) {
    paint(e, column, row, std::string(static_cast<std::size_t>(count), ' '), fg, bg);
    for (int i = 0; i < count; ++i) e.anyCharacter[row - 1][column - 1 + i] = true;
}

// The character of code page 437 code `code`, count times: box pieces are
// written by their codes, so that a test does not take them from the code
// it checks.
inline std::string codes(int code, int count = 1) {
    return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

// Fills the live screen model the way expectedScreen(fill) starts.
inline void fillLiveScreen(Cell fill) {
    for (auto& row : screen().cells) row.fill(fill);
}

struct ScreenComparison {
    int fromRow = 1;
    int toRow = screenRows;
    // A blank's foreground cannot be seen, so it is compared only when the
    // test knows every cell's colour.
    bool blankForegrounds = false;
};

// The live screen against e: one failure listing the first cells that differ
// and, for each row that has one, the row as shown and as expected.
inline void expectScreen(const ExpectedScreen& e, ScreenComparison how = {}) {
    std::ostringstream differences;
    int count = 0;
    for (int row = how.fromRow; row <= how.toRow; ++row) {
        bool rowDiffers = false;
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& got = cellAt(column, row);
            const Cell& want = e.model.cells[row - 1][column - 1];
            const bool any = e.anyCharacter[row - 1][column - 1];
            const bool shown = any ? got.ch != ' ' : want.ch != ' ' || how.blankForegrounds;
            if ((any || got.ch == want.ch) && got.bg == want.bg && (!shown || got.fg == want.fg))
                continue;
            rowDiffers = true;
            if (++count <= 12)
                differences << "  (" << column << ", " << row << ") is '" << got.ch << "' "
                            << int{got.fg} << " on " << int{got.bg} << ", expected '"
                            << (any ? '?' : static_cast<char>(want.ch)) << "' " << int{want.fg}
                            << " on " << int{want.bg} << "\n";
        }
        if (rowDiffers) {
            std::string wanted;
            for (const Cell& cell : e.model.cells[row - 1]) wanted += static_cast<char>(cell.ch);
            differences << "  row " << row << " shows    \"" << rowText(row) << "\"\n"
                        << "  row " << row << " expected \"" << wanted << "\"\n";
        }
    }
    if (count > 0)
        ADD_FAILURE() << count << " cells differ from the expected screen:\n" << differences.str();
}

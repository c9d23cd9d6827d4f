#pragma once
// The expected screen of a unit test: a picture (testing/screen_picture.h)
// compared with the live screen model cell by cell. Every screen's tests
// paint with these.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/screen.h"
#include "testing/screen_picture.h"
#include "testing/screen_cells.h"

using ExpectedScreen = ScreenPicture;

static_assert(pictureColumns == screenColumns && pictureRows == screenRows);

// Every cell fill.
inline ExpectedScreen expectedScreen(Cell fill = Cell{}) {
    return screenPicture(fill.ch, fill.fg, fill.bg);
}

// Rows fromRow to toRow of the live screen as they stand, into e.
inline void paintFromLiveScreen(ExpectedScreen& e, int fromRow = 1, int toRow = screenRows) {
    for (int row = fromRow; row <= toRow; ++row)
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& cell = cellAt(column, row);
            e.cells[row - 1][column - 1] = PictureCell{cell.ch, cell.fg, cell.bg, false};
        }
}

// The live screen as it stands, for a step that should change only part of
// it.
inline ExpectedScreen expectedFromLiveScreen() {
    ExpectedScreen e;
    paintFromLiveScreen(e);
    return e;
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
            const PictureCell& want = e.cells[row - 1][column - 1];
            if (cellMatches(want, got.ch, got.fg, got.bg, how.blankForegrounds)) continue;
            rowDiffers = true;
            if (++count <= 12)
                differences << "  (" << column << ", " << row << ") is '" << got.ch << "' "
                            << int{got.fg} << " on " << int{got.bg} << ", expected '"
                            << (want.anyCharacter ? '?' : static_cast<char>(want.ch)) << "' "
                            << want.fg << " on " << want.bg << "\n";
        }
        if (rowDiffers) {
            std::string wanted;
            for (const PictureCell& cell : e.cells[row - 1]) wanted += static_cast<char>(cell.ch);
            differences << "  row " << row << " shows    \"" << rowText(row) << "\"\n"
                        << "  row " << row << " expected \"" << wanted << "\"\n";
        }
    }
    if (count > 0)
        ADD_FAILURE() << count << " cells differ from the expected screen:\n" << differences.str();
}

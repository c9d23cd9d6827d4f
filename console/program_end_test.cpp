#include "console/program_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/screen.h"
#include "testing/screen_cells.h"

namespace {

// Runs in the dying child as it exits: the line stands in the screen model
// at the cursor, in the colours in force, and the cursor is on the next row.
void reportModel() {
    const std::string row = rowText(24);
    const bool lineThere = row.substr(4, 38) == "Runtime error 002 at openForReading X." &&
                           cellAt(5, 24).fg == 14 && cellAt(5, 24).bg == 1 &&
                           cellAt(1, 24).fg == 7;
    const bool cursorBelow = screen().row == 25 && screen().column == 1;
    std::fputs(lineThere && cursorBelow ? "model holds the line\n" : "model is wrong\n", stderr);
}

TEST(ProgramEndTest, RuntimeErrorWritesTheLineAndExitsWithItsNumber) {
    EXPECT_EXIT(
        {
            resetScreen();
            setForeground(14);
            setBackground(1);
            moveCursor(5, 24);
            std::atexit(reportModel);
            runtimeError(2, "openForReading X");
        },
        testing::ExitedWithCode(2), "Runtime error 002 at openForReading X\\.\nmodel holds the line");
}

TEST(ProgramEndTest, NumbersHaveThreeDigits) {
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {{5, "Runtime error 005 at w A\\."},
                          {101, "Runtime error 101 at w A\\."},
                          {162, "Runtime error 162 at w A\\."}};
    for (const Case& c : cases) {
        EXPECT_EXIT(runtimeError(c.number, "w A"), testing::ExitedWithCode(c.number), c.text);
    }
}

// At the bottom row the line scrolls the screen like any other text.
TEST(ProgramEndTest, ALineAtTheBottomScrolls) {
    EXPECT_EXIT(
        {
            resetScreen();
            moveCursor(1, 25);
            writeText("last row");
            moveCursor(1, 25);
            std::atexit([] {
                const bool scrolled = rowText(24).substr(0, 26) == "Runtime error 003 at d E. " &&
                                      rowText(25) == std::string(80, ' ');
                std::fputs(scrolled ? "scrolled\n" : "not scrolled\n", stderr);
            });
            runtimeError(3, "d E");
        },
        testing::ExitedWithCode(3), "scrolled");
}

}  // namespace

#include "app/main_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "testing/case_names.h"

namespace {

// The expected screen, painted piece by piece like the real one. A blank's
// foreground cannot be seen, so only characters, backgrounds and the
// foregrounds of non-blank cells are compared.
struct Expected {
    Screen model;
    Expected() {
        for (auto& row : model.cells) row.fill(Cell{' ', 7, 1});
    }
    void paint(int column, int row, const std::string& text, int fg, int bg) {
        for (char c : text) {
            model.cells[row - 1][column - 1] =
                Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(fg),
                     static_cast<std::uint8_t>(bg)};
            ++column;
        }
    }
};

std::string box(int code, int count = 1) { return std::string(count, static_cast<char>(code)); }

void paintMainScreen(Expected& e) {
    e.paint(20, 3, box(201) + box(205, 39) + box(187), 4, 0);
    e.paint(20, 4, box(186) + std::string(39, ' ') + box(186), 4, 0);
    e.paint(20, 5, box(186), 4, 0);
    e.paint(21, 5, std::string(16, ' ') + "Marlek" + std::string(17, ' '), 14, 0);
    e.paint(60, 5, box(186), 4, 0);
    e.paint(20, 6, box(186), 4, 0);
    e.paint(21, 6, "              Version 2.1              ", 14, 0);
    e.paint(60, 6, box(186), 4, 0);
    e.paint(20, 7, box(186) + std::string(39, ' ') + box(186), 4, 0);
    e.paint(20, 8, box(200) + box(205, 39) + box(188), 4, 0);
    e.paint(23, 16, " ENTER TIME ON LINE : ", 14, 1);
    e.paint(45, 16, "     ", 14, 0);
    e.paint(50, 16, " (HH:MM)", 14, 1);
    e.paint(18, 21, "   <F1> To View       <F2> To Edit Defaults", 14, 1);
    e.paint(18, 23, "                <ENTER> To Exit", 14, 1);
}

void expectScreen(const Expected& e) {
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            // The credit lines' wording is free; their place and colour are not.
            const bool credit = (row == 10 && column >= 21 && column <= 59) ||
                                (row == 11 && column >= 33 && column <= 47);
            const Cell& got = cellAt(column, row);
            const Cell& want = e.model.cells[row - 1][column - 1];
            if (credit) {
                EXPECT_EQ(got.bg, 1) << "credit cell " << column << "," << row;
                if (got.ch != ' ') {
                    EXPECT_EQ(got.fg, 15) << "credit cell " << column << "," << row;
                }
                continue;
            }
            EXPECT_EQ(got.ch, want.ch) << "at " << column << "," << row;
            EXPECT_EQ(got.bg, want.bg) << "at " << column << "," << row;
            if (want.ch != ' ') {
                EXPECT_EQ(got.fg, want.fg) << "at " << column << "," << row;
            }
        }
    }
}

class MainScreenTest : public testing::Test {
protected:
    void SetUp() override { resetScreen(); }
};

TEST_F(MainScreenTest, WithoutTotalRow18StaysBlank) {
    drawMainScreen(0);
    Expected e;
    paintMainScreen(e);
    expectScreen(e);
    EXPECT_EQ(screen().column, 50);
    EXPECT_EQ(screen().row, 16);
    EXPECT_EQ(screen().fg, 14);
    EXPECT_EQ(screen().bg, 1);
}

TEST_F(MainScreenTest, NegativeTotalIsNotShown) {
    drawMainScreen(-3);
    Expected e;
    paintMainScreen(e);
    expectScreen(e);
}

struct TotalCase {
    const char* name;
    Real total;
    const char* shown;  // from column 51
};

class MainScreenTotalTest : public MainScreenTest, public testing::WithParamInterface<TotalCase> {};

TEST_P(MainScreenTotalTest, TotalShownInMoneyForm) {
    drawMainScreen(GetParam().total);
    Expected e;
    paintMainScreen(e);
    e.paint(16, 18, "       TOTAL COST FOR THIS MONTH : ", 14, 1);
    e.paint(51, 18, GetParam().shown, 2, 0);
    expectScreen(e);
}

INSTANTIATE_TEST_SUITE_P(Totals, MainScreenTotalTest,
                         testing::Values(TotalCase{"TwelveFifty", 12.5, "$  12.50"},
                                         TotalCase{"BelowACentStillShown", 0.001, "$   0.00"},
                                         TotalCase{"NineteenTwenty", 19.2, "$  19.20"},
                                         TotalCase{"FiveDigitsRunPastColumn58", 12345.678, "$12345.68"}),
                         CaseName());

TEST_F(MainScreenTest, DrawingAgainCoversWhatWasLeft) {
    drawMainScreen(12.5);
    moveCursor(1, 25);
    setBackground(3);
    writeText("left over");
    drawMainScreen(0);
    Expected e;
    paintMainScreen(e);
    expectScreen(e);
}

}  // namespace

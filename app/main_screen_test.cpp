#include "app/main_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "testing/case_names.h"
#include "testing/expected_screen.h"

namespace {

// The main screen on blue; the credit lines' wording is free, their place
// and colour are not.
ExpectedScreen paintedMainScreen() {
    ExpectedScreen e = expectedScreen(Cell{' ', 7, 1});
    paint(e, 20, 3, codes(201) + codes(205, 39) + codes(187), 4, 0);
    paint(e, 20, 4, codes(186) + std::string(39, ' ') + codes(186), 4, 0);
    paint(e, 20, 5, codes(186), 4, 0);
    paint(e, 21, 5, std::string(16, ' ') + "Marlek" + std::string(17, ' '), 14, 0);
    paint(e, 60, 5, codes(186), 4, 0);
    paint(e, 20, 6, codes(186), 4, 0);
    paint(e, 21, 6, "              Version 2.1              ", 14, 0);
    paint(e, 60, 6, codes(186), 4, 0);
    paint(e, 20, 7, codes(186) + std::string(39, ' ') + codes(186), 4, 0);
    paint(e, 20, 8, codes(200) + codes(205, 39) + codes(188), 4, 0);
    paint(e, 23, 16, " ENTER TIME ON LINE : ", 14, 1);
    paint(e, 45, 16, "     ", 14, 0);
    paint(e, 50, 16, " (HH:MM)", 14, 1);
    paint(e, 18, 21, "   <F1> To View       <F2> To Edit Defaults", 14, 1);
    paint(e, 18, 23, "                <ENTER> To Exit", 14, 1);
    paintAnyCharacters(e, 21, 10, 39, 15, 1);
    paintAnyCharacters(e, 33, 11, 15, 15, 1);
    return e;
}

class MainScreenTest : public testing::Test {
protected:
    void SetUp() override { resetScreen(); }
};

TEST_F(MainScreenTest, WithoutTotalRow18StaysBlank) {
    drawMainScreen(0);
    ExpectedScreen e = paintedMainScreen();
    expectScreen(e);
    EXPECT_EQ(screen().column, 50);
    EXPECT_EQ(screen().row, 16);
    EXPECT_EQ(screen().fg, 14);
    EXPECT_EQ(screen().bg, 1);
}

TEST_F(MainScreenTest, NegativeTotalIsNotShown) {
    drawMainScreen(-3);
    ExpectedScreen e = paintedMainScreen();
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
    ExpectedScreen e = paintedMainScreen();
    paint(e, 16, 18, "       TOTAL COST FOR THIS MONTH : ", 14, 1);
    paint(e, 51, 18, GetParam().shown, 2, 0);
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
    ExpectedScreen e = paintedMainScreen();
    expectScreen(e);
}

}  // namespace

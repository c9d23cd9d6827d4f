/*
 * Draws the main screen with different totals and compares it with a picture built separately by
 * mainScreenPicture. The picture takes the total's text when one should show and nothing
 * otherwise.
 */
#include "app/main_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "testing/case_names.h"
#include "testing/expected_screen.h"
#include "testing/main_screen_picture.h"
#include "testing/screen_cells.h"

namespace {

class MainScreenTest : public testing::Test {
protected:
    void SetUp() override { resetScreen(); }
};

TEST_F(MainScreenTest, WithoutTotalRow18StaysBlank) {
    drawMainScreen(0);
    ExpectedScreen e = mainScreenPicture();
    expectScreen(e);
    EXPECT_EQ(screen().column, 50);
    EXPECT_EQ(screen().row, 16);
    // Yellow on blue has to stay in force, since later writes start from these colours.
    EXPECT_EQ(screen().fg, 14);
    EXPECT_EQ(screen().bg, 1);
}

// Together with the zero case this pins down that only a total above zero is drawn.
TEST_F(MainScreenTest, NegativeTotalIsNotShown) {
    drawMainScreen(-3);
    ExpectedScreen e = mainScreenPicture();
    expectScreen(e);
}

struct TotalCase {
    const char* name;
    Real total;
    const char* shown;  // after the "$" at column 51
};

class MainScreenTotalTest : public MainScreenTest, public testing::WithParamInterface<TotalCase> {};

TEST_P(MainScreenTotalTest, TotalShownInMoneyForm) {
    drawMainScreen(GetParam().total);
    ExpectedScreen e = mainScreenPicture(GetParam().shown);
    expectScreen(e);
}

// The amount starts in column 52, so the eight characters of 12345.68 reach column 59, one further
// than the seven of the other cases.
INSTANTIATE_TEST_SUITE_P(Totals, MainScreenTotalTest,
                         testing::Values(TotalCase{"TwelveFifty", 12.5, "  12.50"},
                                         TotalCase{"BelowACentStillShown", 0.001, "   0.00"},
                                         TotalCase{"NineteenTwenty", 19.2, "  19.20"},
                                         TotalCase{"FiveDigitsRunPastColumn58", 12345.678, "12345.68"}),
                         CaseName());

// Both the text in the bottom row, on another background, and the first drawing's total must be
// gone: the second drawing has no total to write over the old one.
TEST_F(MainScreenTest, DrawingAgainCoversWhatWasLeft) {
    drawMainScreen(12.5);
    moveCursor(1, 25);
    setBackground(3);
    writeText("left over");
    drawMainScreen(0);
    ExpectedScreen e = mainScreenPicture();
    expectScreen(e);
}

}  // namespace

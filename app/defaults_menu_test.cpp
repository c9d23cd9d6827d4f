// The defaults menu as it is drawn over the main screen: these tests need the
// main screen, so they live with the program rather than below it.
#include "settings/defaults_menu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/main_screen.h"
#include "console/keyboard.h"
#include "console/scripted_keys.h"
#include "console/screen.h"
#include "testing/settings_fixture.h"
#include "testing/case_names.h"
#include "testing/expected_screen.h"
#include "testing/screen_cells.h"

namespace {

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

constexpr int red = 4, lightRed = 12, yellow = 14, blue = 1;

// The menu as the user should see it, blanks in the colours they are written in.
void paintMenu(ExpectedScreen& model) {
    paint(model, 18, 14, blanks(35), red, blue);
    paint(model, 18, 15, blanks(35), red, blue);
    paint(model, 10, 16, blanks(20) + "R", lightRed, blue);
    paint(model, 31, 16, "ate Per Hour" + blanks(25), yellow, blue);
    paint(model, 18, 17, blanks(39), yellow, blue);
    paint(model, 18, 18, blanks(12) + "S", lightRed, blue);
    paint(model, 31, 18, "tandard Surcharge Rate" + blanks(19), yellow, blue);
    paint(model, 18, 19, blanks(34), yellow, blue);
    paint(model, 18, 20, blanks(13), lightRed, blue);
    paint(model, 31, 20, blanks(36), yellow, blue);
    paint(model, 18, 21, blanks(43), yellow, blue);
    paint(model, 20, 23, blanks(35), yellow, blue);
    paint(model, 31, 24, "<ENTER> When Done  ", yellow, blue);
}

class DefaultsMenuTest : public SettingsDirectoryTest {};

// A total of eight characters reaches column 59 of row 18: the surcharge
// option's blanks still cover it, like the entry field and the legend.
TEST_F(DefaultsMenuTest, DrawnOverTheMainScreen) {
    drawMainScreen(12345.67);
    ExpectedScreen expected = expectedFromLiveScreen();
    paintMenu(expected);

    scriptKeys({keyEnter});
    bool done = false;
    runDefaultsMenu(done);

    EXPECT_TRUE(done);
    expectScreen(expected, {.blankForegrounds = true});
    EXPECT_FALSE(configExists());
    // What is left of the main screen below the banner: the credit lines only.
    for (int row = 14; row <= 25; ++row) {
        std::string text = rowText(row);
        if (row == 16) text.replace(29, 13, blanks(13));
        if (row == 18) text.replace(29, 23, blanks(23));
        if (row == 24) text.replace(30, 17, blanks(17));
        EXPECT_EQ(text, blanks(80)) << "row " << row;
    }
}

struct MenuCase {
    const char* name;
    std::vector<int> keys;
    bool done;
    std::string saved;  // MARLEK.CFG afterwards; empty for no file
};

// Test listings name the case rather than dump its bytes.
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class DefaultsMenuKeysTest : public SettingsDirectoryTest,
                             public testing::WithParamInterface<MenuCase> {};

TEST_P(DefaultsMenuKeysTest, KeyChoosesTheEditor) {
    drawMainScreen(0);
    script(GetParam().keys);
    bool done = !GetParam().done;
    runDefaultsMenu(done);
    EXPECT_EQ(done, GetParam().done);
    if (GetParam().saved.empty()) {
        EXPECT_FALSE(configExists());
    } else {
        EXPECT_EQ(configBytes(), GetParam().saved);
    }
    EXPECT_THROW(readKey(), KeysExhausted);  // every key was taken, none beyond
}

const std::string hourlyUp = " 1.2510000000E+01\r\n 3.0000000000E-01\r\n\r\n";
const std::string surchargeUp = " 1.2500000000E+01\r\n 3.1000000000E-01\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Keys, DefaultsMenuKeysTest,
    testing::Values(
        MenuCase{"EnterIsDone", {keyEnter}, true, ""},
        MenuCase{"UpperR", {'R', 0, scan::up, keyEnter}, false, hourlyUp},
        MenuCase{"LowerR", {'r', 0, scan::up, keyEnter}, false, hourlyUp},
        MenuCase{"UpperS", {'S', 0, scan::up, keyEnter}, false, surchargeUp},
        MenuCase{"LowerS", {'s', 0, scan::up, keyEnter}, false, surchargeUp},
        MenuCase{"InsertActsAsR", {0, scan::insert, 0, scan::up, keyEnter}, false, hourlyUp},
        MenuCase{"DeleteActsAsS", {0, scan::del, 0, scan::up, keyEnter}, false, surchargeUp},
        MenuCase{"CtrlLeftActsAsS", {0, scan::ctrlLeft, 0, scan::up, keyEnter}, false,
                 surchargeUp},
        // Arrows, function keys, ESC, other letters and Alt+R pass unnoticed.
        MenuCase{"OtherKeysIgnored",
                 {0, scan::up, 0, scan::down, 0, scan::f1, 0, scan::f2, keyEscape, 'x', 'e', 0,
                  19, keyEnter},
                 true, ""}),
    CaseName());

// After R the menu's rows make way for the editor: only its field, its help
// lines and its ENTER hint are left below the banner.
TEST_F(DefaultsMenuTest, EditorReplacesTheMenu) {
    drawMainScreen(12.5);
    scriptKeys({'r', keyEnter});
    bool done = true;
    runDefaultsMenu(done);
    EXPECT_FALSE(done);

    const std::vector<std::string> rows = {
        blanks(80),
        blanks(36) + "$12.50" + blanks(38),
        blanks(80),
        blanks(23) + "Use PgUp/PgDn To Change Dollars" + blanks(26),
        blanks(23) + "Use Up/Dn Arrows To Change Cents" + blanks(25),
        blanks(80),
        blanks(80),
        blanks(30) + "<ENTER> When Done" + blanks(33),
        blanks(80),
        blanks(80),
        blanks(80),
    };
    for (int row = 14; row <= 24; ++row) {
        EXPECT_EQ(rowText(row), rows[row - 14]) << "row " << row;
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& cell = cellAt(column, row);
            const bool field = row == 15 && column >= 37 && column <= 42;
            EXPECT_EQ(cell.bg, field ? 0 : blue) << "at " << column << "," << row;
            if (cell.ch != ' ') {
                EXPECT_EQ(cell.fg, field ? 2 : yellow) << "at " << column << "," << row;
            }
        }
    }
}

// The caller runs the menu until it is done: after each edit it is drawn
// again over the editor, complete, and the main screen is not drawn between.
TEST_F(DefaultsMenuTest, ShownAgainAfterEachEdit) {
    drawMainScreen(12.5);
    ExpectedScreen expected = expectedFromLiveScreen();
    paintMenu(expected);

    scriptKeys({'R', 0, scan::up, keyEnter, 'S', 0, scan::down, keyEnter, keyEnter});
    int shown = 0;
    bool done = false;
    do {
        runDefaultsMenu(done);
        ++shown;
    } while (!done);

    EXPECT_EQ(shown, 3);
    // The editor's blanks left of column 18 differ from the main screen's only
    // in a colour that cannot be seen.
    expectScreen(expected);
    EXPECT_EQ(configBytes(), " 1.2510000000E+01\r\n 2.9000000000E-01\r\n\r\n");
}

}  // namespace

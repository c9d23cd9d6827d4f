/*
 * Drives editRate with scripted keys and checks what it leaves behind: the cells drawn in the
 * dollar field and the exact bytes of MARLEK.CFG. The step limits and the snap to zero are covered
 * by a table of cases sharing one test body, while the settings file, the early end and the full
 * screen have tests of their own. The file and the keys must be in place before editRate is
 * called, because it loads the settings first and then reads keys until ENTER.
 */
#include "settings/rate_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/scripted_keys.h"
#include "console/screen.h"
#include "testing/settings_fixture.h"
#include "testing/case_names.h"
#include "testing/expected_screen.h"
#include "testing/screen_cells.h"

namespace {

using Keys = std::vector<int>;

// An extended key reaches the editor as two reads, 0 and then the scan code, so each of these
// holds two numbers. The editor takes the second read as part of the same key, so a pair must not
// be split.
const Keys up{0, scan::up}, down{0, scan::down}, pageUp{0, scan::pageUp},
    pageDown{0, scan::pageDown}, f1{0, scan::f1}, f2{0, scan::f2}, insert{0, scan::insert};

// The left side is taken by value, so the append works on a copy and the named keys stay as they
// are.
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Repeats the whole pair, not its numbers one by one: up * 3 is 0, up, 0, up, 0, up. A count of 0
// gives no keys.
Keys operator*(const Keys& key, int times) {
    Keys all;
    for (int i = 0; i < times; ++i) all = all + key;
    return all;
}

// A saved number takes 17 characters, the first a space or a minus sign, and then CR LF: 19 bytes.
// That is why defaults.substr(19) in the cases below drops the hourly line and leaves the
// surcharge and the empty directory.
const std::string defaultHourly = " 1.2500000000E+01\r\n";
const std::string defaultSurcharge = " 3.0000000000E-01\r\n";
const std::string emptyDirectory = "\r\n";
const std::string defaults = defaultHourly + defaultSurcharge + emptyDirectory;

// One row of the table: the starting file, the keys pressed, and the screen and file they must
// lead to.
struct EditCase {
    const char* name;
    const char* file;  // MARLEK.CFG before the edit; nullptr for none
    RateChoice choice;
    Keys keys;          // before the ENTER that ends the edit
    std::string shown;  // from column 37 of row 15, the dollar sign first
    std::string saved;  // MARLEK.CFG afterwards
};

// Test listings name the case rather than dump its bytes.
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class EditRateTest : public SettingsDirectoryTest, public testing::WithParamInterface<EditCase> {};

// The cursor is put at (10, 16) first because editRate writes its 40 blanks wherever the cursor
// stands. ENTER is scripted here, after the case's own keys, so no row has to end with it.
TEST_P(EditRateTest, KeysGiveShownValueAndSavedFile) {
    const EditCase& c = GetParam();
    if (c.file != nullptr) writeConfig(c.file);
    moveCursor(10, 16);
    script(c.keys);
    scriptKeys({keyEnter});
    editRate(c.choice);

    // Colours 2 on 0 are the green on black of the field. Only as many cells as the expected text
    // has are compared: $12.50 covers columns 37 to 42, $149.00 reaches 43.
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
        const int column = 37 + static_cast<int>(i);
        const Cell& cell = cellAt(column, 15);
        EXPECT_EQ(cell.ch, static_cast<unsigned char>(c.shown[i])) << "column " << column;
        EXPECT_EQ(cell.fg, 2) << "column " << column;
        EXPECT_EQ(cell.bg, 0) << "column " << column;
    }
    EXPECT_EQ(configBytes(), c.saved);
}

// The file as a user might write it by hand: short numbers, the defaults' rates.
std::string handWritten(const std::string& firstLine) {
    return firstLine + "\r\n0.3\r\n\r\n";
}

// The cases keep bare pointers into these strings, so they must stay at namespace scope, where
// they outlive the tests.
const std::string cfg99 = handWritten("99"), cfg1 = handWritten("1"), cfg099 = handWritten("0.99"),
                  cfgNegative = handWritten("-5"), cfgThreeDecimals = handWritten("12.347"),
                  cfgHalfCent = handWritten("0.005"), cfg150 = handWritten("150"),
                  cfg99987 = handWritten("99.987");

// The key counts overshoot on purpose, to show that a limit holds. From 10.53, 89 of the 95 PgUp
// presses count: 98.53 is below 99 and goes to 99.53, and the rest are refused. Then 46 of the 60
// Up presses reach 99.99. Thirty Down presses take the surcharge from 0.30 to 0, where another
// Down and a PgDn do nothing.
INSTANTIATE_TEST_SUITE_P(
    Steps, EditRateTest,
    testing::Values(
        EditCase{"NoFileEnterSavesDefaults", nullptr, RateChoice::hourly, {}, "$12.50", defaults},
        EditCase{"UpThree", nullptr, RateChoice::hourly, up * 3, "$12.53",
                 " 1.2530000000E+01\r\n" + defaultSurcharge + emptyDirectory},
        EditCase{"PageDownTwice", nullptr, RateChoice::hourly, up * 3 + pageDown * 2, "$10.53",
                 " 1.0530000000E+01\r\n" + defaultSurcharge + emptyDirectory},
        EditCase{"PageUpStopsAt9953", nullptr, RateChoice::hourly,
                 up * 3 + pageDown * 2 + pageUp * 95, "$99.53",
                 " 9.9530000000E+01\r\n" + defaultSurcharge + emptyDirectory},
        EditCase{"UpStopsAt9999", nullptr, RateChoice::hourly,
                 up * 3 + pageDown * 2 + pageUp * 95 + up * 60, "$99.99",
                 " 9.9990000000E+01\r\n" + defaultSurcharge + emptyDirectory},
        EditCase{"SurchargeDownToZeroAndNoFurther", nullptr, RateChoice::surcharge,
                 down * 30 + down + pageDown, "$ 0.00",
                 defaultHourly + " 0.0000000000E+00\r\n" + emptyDirectory},
        EditCase{"SurchargePageUpFromZero", nullptr, RateChoice::surcharge,
                 down * 30 + down + pageDown + pageUp, "$ 1.00",
                 defaultHourly + " 1.0000000000E+00\r\n" + emptyDirectory},
        // Shown as 99.99 but held above 99.986: no cent more.
        EditCase{"UpRefusedAbove99986", cfg99987.c_str(), RateChoice::hourly, up, "$99.99",
                 " 9.9987000000E+01\r\n" + defaults.substr(19)},
        EditCase{"PageUpRefusedAt99", cfg99.c_str(), RateChoice::hourly, pageUp, "$99.00",
                 " 9.9000000000E+01\r\n" + defaults.substr(19)},
        EditCase{"UpAllowedAt99", cfg99.c_str(), RateChoice::hourly, pageUp + up, "$99.01",
                 " 9.9010000000E+01\r\n" + defaults.substr(19)},
        EditCase{"PageDownFromOne", cfg1.c_str(), RateChoice::hourly, pageDown, "$ 0.00",
                 " 0.0000000000E+00\r\n" + defaults.substr(19)},
        EditCase{"PageDownRefusedAt099", cfg099.c_str(), RateChoice::hourly, pageDown, "$ 0.99",
                 " 9.9000000000E-01\r\n" + defaults.substr(19)},
        EditCase{"DownAllowedAt099", cfg099.c_str(), RateChoice::hourly, pageDown + down, "$ 0.98",
                 " 9.8000000000E-01\r\n" + defaults.substr(19)},
        EditCase{"NegativeKeptThroughPlainKeys", cfgNegative.c_str(), RateChoice::hourly,
                 {'x', '7', ' '}, "$-5.00", "-5.0000000000E+00\r\n" + defaults.substr(19)},
        EditCase{"NegativeZeroedByFirstExtendedKey", cfgNegative.c_str(), RateChoice::hourly,
                 Keys{'x'} + f1, "$ 0.00", " 0.0000000000E+00\r\n" + defaults.substr(19)},
        EditCase{"ExtraDecimalsKeptThroughSteps", cfgThreeDecimals.c_str(), RateChoice::hourly,
                 up + pageDown, "$11.36", " 1.1357000000E+01\r\n" + defaults.substr(19)},
        EditCase{"FunctionAndInsertKeysChangeNothing", nullptr, RateChoice::hourly,
                 f1 + f2 + insert, "$12.50", defaults},
        EditCase{"BelowACentShownUntilAnExtendedKey", cfgHalfCent.c_str(), RateChoice::hourly,
                 {'a'}, "$ 0.01", " 5.0000000000E-03\r\n" + defaults.substr(19)},
        EditCase{"BelowACentZeroedByFunctionKey", cfgHalfCent.c_str(), RateChoice::hourly, f1,
                 "$ 0.00", " 0.0000000000E+00\r\n" + defaults.substr(19)},
        EditCase{"HundredOrMoreTakesAColumnMore", cfg150.c_str(), RateChoice::hourly,
                 up + pageUp + pageDown, "$149.00", " 1.4900000000E+02\r\n" + defaults.substr(19)}),
    CaseName());

class EditRateFileTest : public SettingsDirectoryTest {};

// The surcharge editor rewrites the hourly rate and the data directory as
// they were read, the hand-written number in the exponent form.
TEST_F(EditRateFileTest, OtherFieldsWrittenBackAsRead) {
    // One Up takes 0.3 to 0.31. The fourth line is not one of the three settings, so it is gone
    // after the save.
    writeConfig("12.5\r\n0.3\r\nDATA\\\r\nignored\r\n");
    moveCursor(10, 16);
    scriptKeys({0, scan::up, keyEnter});
    editRate(RateChoice::surcharge);
    EXPECT_EQ(configBytes(), defaultHourly + " 3.1000000000E-01\r\n" + "DATA\\\r\n");
}

// The keys run out after one step, and the exception leaves editRate before it reaches saveRate.
// No file existed beforehand, so this also shows that loading the defaults does not create one.
TEST_F(EditRateFileTest, NothingSavedBeforeEnter) {
    moveCursor(10, 16);
    scriptKeys({0, scan::up});
    EXPECT_THROW(editRate(RateChoice::hourly), KeysExhausted);
    EXPECT_FALSE(configExists());
}

TEST_F(EditRateFileTest, RateThatIsNotANumberEndsTheProgram) {
    // EXPECT_EXIT runs the editor in a child process, so its exit with 106 does not end the test
    // run. Were the word accepted, the scripted ENTER would let editRate return, and that fails
    // the test as well.
    writeConfig("twelve\r\n0.3\r\n\r\n");
    scriptKeys({keyEnter});
    EXPECT_EXIT(editRate(RateChoice::hourly), testing::ExitedWithCode(106), "Runtime error 106 at");
}

// The editor paints exactly its own cells; everything else stays as it was.
TEST_F(EditRateFileTest, ScreenHelpLinesAndField) {
    // With every cell filled with a coloured x beforehand, a stray write or a missed blank shows
    // up as a difference.
    fillLiveScreen(Cell{'x', 7, 3});
    ExpectedScreen expected = expectedFromLiveScreen();
    paint(expected, 10, 16, std::string(40, ' '), 14, 1);
    paint(expected, 14, 17, std::string(10, ' ') + "Use PgUp/PgDn To Change Dollars", 14, 1);
    paint(expected, 14, 18, std::string(10, ' ') + "Use Up/Dn Arrows To Change Cents", 14, 1);
    paint(expected, 31, 21, "<ENTER> When Done", 14, 1);
    paint(expected, 37, 15, "$12.50", 2, 0);

    setForeground(5);  // the colours in force on entry do not matter
    setBackground(6);
    moveCursor(10, 16);
    scriptKeys({'q', keyEnter});
    editRate(RateChoice::hourly);

    expectScreen(expected, {.blankForegrounds = true});
    // The five characters of the value start at column 38, so the cursor comes to rest at 43.
    EXPECT_EQ(screen().column, 43);
    EXPECT_EQ(screen().row, 15);
}

}  // namespace

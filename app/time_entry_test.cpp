/*
 * Feeds scripted keys to editTimeEntry and checks the returned entry together with what row 16 of
 * the screen then shows. The key queue and the screen are shared by all tests, so they are cleared
 * before use and the keys again afterwards. Each script has to end with a key that ends the field,
 * because editTimeEntry returns on nothing else.
 */
#include "app/time_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/scripted_keys.h"
#include "console/screen.h"
#include "testing/case_names.h"
#include "testing/screen_cells.h"

namespace {

// substr counts from 0, so position 44 is column 45.
std::string fieldText() { return rowText(16).substr(44, 5); }

struct EntryCase {
    const char* name;
    std::vector<int> keys;  // ending with ENTER, F1 or F2
    FieldEnd end;           // how the field ended
    int hours;              // the time it held then
    int minutes;
    const char* shown;      // columns 45 to 49 at the end
};

class TimeEntryTest : public testing::TestWithParam<EntryCase> {
protected:
    void SetUp() override {
        resetScreen();
        clearScriptedKeys();
    }
    void TearDown() override { clearScriptedKeys(); }
};

void script(const std::vector<int>& keys) {
    for (int key : keys) scriptKeys({key});
}

TEST_P(TimeEntryTest, KeysGiveEntryAndField) {
    const EntryCase& c = GetParam();
    // The field starts as the main screen leaves it: five blanks on black.
    moveCursor(45, 16);
    // The marks show whether the field was drawn at all: they survive when no digit or backspace
    // was taken, as in EnterAlone and F1First.
    writeText("#####");
    script(c.keys);
    // No case expects -1, so hours or minutes left unset by editTimeEntry would fail.
    TimeEntry entry = {FieldEnd::timeTyped, -1, -1};
    editTimeEntry(entry);
    EXPECT_EQ(entry.end, c.end);
    EXPECT_EQ(entry.hours, c.hours);
    EXPECT_EQ(entry.minutes, c.minutes);
    EXPECT_EQ(fieldText(), c.shown);
    // The colours are set before the first key is read, so this holds even for cases that draw
    // nothing.
    EXPECT_EQ(screen().fg, 10);
    EXPECT_EQ(screen().bg, 0);
}

constexpr int enter = 13, bs = 8;
constexpr FieldEnd typed = FieldEnd::timeTyped, browser = FieldEnd::browser,
                   defaults = FieldEnd::defaults, empty = FieldEnd::empty;

// A 0 in keys announces the scan code after it: 59 is F1, 60 is F2. Codes 48 to 50 equal the
// characters '0' to '2', so AltKeysEnterDigits types 0, 1, 2 and shows " 0:12". In
// BackspaceAfterFour the 5 finds four places taken and is dropped, so the backspace removes the 0
// of 12:30 and leaves " 1:23". Erasing the last digit blanks the colon too, hence five spaces in
// AllErased.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TimeEntryTest,
    testing::Values(
        EntryCase{"EnterAlone", {enter}, empty, 0, 0, "#####"},
        EntryCase{"OneDigit", {'7', enter}, typed, 0, 7, "  :07"},
        EntryCase{"ZeroAlone", {'0', enter}, typed, 0, 0, "  :00"},
        EntryCase{"TwoDigits", {'1', '2', enter}, typed, 0, 12, "  :12"},
        EntryCase{"ThreeDigits", {'1', '3', '0', enter}, typed, 1, 30, " 1:30"},
        EntryCase{"FourDigits", {'1', '2', '3', '0', enter}, typed, 12, 30, "12:30"},
        EntryCase{"FifthDigitIgnored", {'1', '2', '3', '0', '5', enter}, typed, 12, 30, "12:30"},
        EntryCase{"BackspaceAfterFour", {'1', '2', '3', '0', '5', bs, enter}, typed, 1, 23, " 1:23"},
        EntryCase{"BackspaceToOne", {'4', '5', bs, enter}, typed, 0, 4, "  :04"},
        EntryCase{"AllErased", {'4', '5', bs, bs, enter}, empty, 0, 0, "     "},
        EntryCase{"BackspaceOnEmpty", {bs, enter}, empty, 0, 0, "     "},
        EntryCase{"NoBounds", {'9', '9', '9', '9', enter}, typed, 99, 99, "99:99"},
        EntryCase{"Zeros", {'0', '0', '0', '0', enter}, typed, 0, 0, "00:00"},
        EntryCase{"LettersAndArrowsIgnored", {'a', 0, 72, '1', ':', 27, 0, 80, enter}, typed, 0, 1, "  :01"},
        EntryCase{"AltKeysEnterDigits", {0, 48, 0, 49, 0, 50, enter}, typed, 0, 12, " 0:12"},
        EntryCase{"F1AfterDigits", {'4', '5', 0, 59}, browser, 0, 45, "  :45"},
        EntryCase{"F1First", {0, 59}, browser, 0, 0, "#####"},
        EntryCase{"F2First", {0, 60}, defaults, 0, 0, "#####"},
        EntryCase{"F2AfterThree", {'1', '2', '3', 0, 60}, defaults, 1, 23, " 1:23"}),
    CaseName());

TEST(TimeEntryField, EachDigitRedrawsTheField) {
    resetScreen();
    clearScriptedKeys();
    const std::vector<std::string> shown = {"  :01", "  :12", " 1:23", "12:30"};
    const char digits[] = {'1', '2', '3', '0'};
    // The field can be looked at only after it has ended, so each length is a fresh run of the
    // first n digits and ENTER. The screen is not reset in between, so each run must draw over the
    // one before.
    for (std::size_t n = 1; n <= 4; ++n) {
        clearScriptedKeys();
        for (std::size_t i = 0; i < n; ++i) scriptKeys({digits[i]});
        scriptKeys({13});
        TimeEntry entry{};
        editTimeEntry(entry);
        EXPECT_EQ(fieldText(), shown[n - 1]);
        for (int column = 45; column <= 49; ++column) {
            EXPECT_EQ(cellAt(column, 16).fg, 10);
            EXPECT_EQ(cellAt(column, 16).bg, 0);
        }
        // Five characters written from column 45 leave the cursor just past the field.
        EXPECT_EQ(screen().column, 50);
        EXPECT_EQ(screen().row, 16);
    }
    clearScriptedKeys();
}

}  // namespace

/*
 * Plays key sequences into the cursor and selection code and compares cursor, marks and total with
 * expected values. The fixed sequences state their result; the random run instead checks after
 * each key that marks and total follow from anchor and cursor. Smaller tests cover a log without
 * entries, scan codes that do not move the cursor, and a total that must return to exactly zero.
 */
#include "browser/browse_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "testing/browser_tables.h"
#include "console/keyboard.h"
#include "testing/case_names.h"

namespace {

using browser_test::centsOfEntry;
using browser_test::tableOf;

// Keys as letters: u Up, d Down, U PgUp, D PgDn, and a space.
void press(BrowseState& state, BrowserTable& table, char key) {
    // The function returns void because FAIL() leaves it with a plain return, which GoogleTest
    // needs for its fatal assertions.
    switch (key) {
        case 'u': moveByScanCode(state, table, scan::up); break;
        case 'd': moveByScanCode(state, table, scan::down); break;
        case 'U': moveByScanCode(state, table, scan::pageUp); break;
        case 'D': moveByScanCode(state, table, scan::pageDown); break;
        case ' ': switchSelection(state, table); break;
        default: FAIL() << "no such key " << key;
    }
}

std::string repeat(char key, int times) { return std::string(static_cast<std::size_t>(times), key); }

// One run from a fresh start: the keys pressed, then the cursor entry and the selected range
// expected at the end, both ends included and counted from 1.
struct SequenceCase {
    const char* name;
    int entryCount;
    std::string keys;
    int cursor;
    int firstSelected;  // 0 when nothing is selected
    int lastSelected;
};

class SelectionSequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(SelectionSequenceTest, CursorSelectionAndTotal) {
    const SequenceCase& c = GetParam();
    BrowserTable table = tableOf(c.entryCount);
    BrowseState state;
    startBrowsing(state, table);
    for (char key : c.keys) press(state, table, key);

    EXPECT_EQ(cursorIndex(state), c.cursor);
    std::int64_t cents = 0;
    for (int i = 1; i <= c.entryCount; ++i) {
        // A firstSelected of 0 makes this false for every entry, so the same loop also checks that
        // no mark is left.
        const bool want = c.firstSelected != 0 && i >= c.firstSelected && i <= c.lastSelected;
        EXPECT_EQ(entryAt(table, i).entry.selected, want) << "entry " << i;
        if (want) cents += centsOfEntry(i);
    }
    EXPECT_EQ(state.selectedCents, cents);
    // Exact comparison works because both sides are the same whole number of cents divided by 100.
    EXPECT_EQ(state.selectedTotal, static_cast<Real>(cents) / 100);
}

// In UpPastFirstThenBackAcross the selection starts on 5, four ups reach 1, the fifth is refused,
// and eight downs end on 9 with 5 to 9 selected. In SelectAllByPages 79 pages lead from 1 to 396
// and the 80th stops at 400.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SelectionSequenceTest,
    testing::Values(
        // One entry: no key moves the cursor.
        SequenceCase{"OneEntryMovesNowhere", 1, "udUD", 1, 0, 0},
        SequenceCase{"OneEntrySelected", 1, " dDuU", 1, 1, 1},
        // Four entries.
        SequenceCase{"UpOnFirstRefused", 4, "u", 1, 0, 0},
        SequenceCase{"DownOnLastRefused", 4, "dddd", 4, 0, 0},
        SequenceCase{"PgDnStopsAtLast", 4, "D", 4, 0, 0},
        SequenceCase{"PgUpFromThirdStopsAtFirst", 4, "ddU", 1, 0, 0},
        SequenceCase{"SpaceOnSecondThenPgDn", 4, "d D", 4, 2, 4},
        SequenceCase{"WholeLogDownward", 4, " D", 4, 1, 4},
        SequenceCase{"WholeLogUpward", 4, "D U", 1, 1, 4},
        // Ten entries.
        SequenceCase{"SpaceOnFourDownTwice", 10, "ddd dd", 6, 4, 6},
        SequenceCase{"ThenUpThrice", 10, "ddd dduuu", 3, 3, 4},
        SequenceCase{"SpaceOnTenPgUp", 10, "DD U", 5, 5, 10},
        SequenceCase{"SpaceOnTenPgUpPgDn", 10, "DD UD", 10, 10, 10},
        SequenceCase{"SpaceTwiceClears", 10, "ddd dd ", 6, 0, 0},
        SequenceCase{"PgUpStopsAtFirstInSelection", 10, "dd U", 1, 1, 3},
        SequenceCase{"PgDnStopsAtLastInSelection", 10, "ddddddd D", 10, 8, 10},
        SequenceCase{"UpPastFirstThenBackAcross", 10, "dddd uuuuudddddddd", 9, 5, 9},
        SequenceCase{"PgUpThenPgDnBackToAnchor", 10, "ddddd UD", 6, 6, 6},
        SequenceCase{"PgDnAcrossAnchor", 10, "ddddd uuD", 9, 6, 9},
        SequenceCase{"PgUpAcrossAnchor", 10, "ddddddd dU", 4, 4, 8},
        SequenceCase{"PgDnPartlyPastEnd", 10, "dddddd dD", 10, 7, 10},
        SequenceCase{"NewSelectionAfterClearing", 10, "dd  ddd uU", 1, 1, 6},
        // Four hundred entries.
        SequenceCase{"TenPagesDown", 400, repeat('D', 10), 51, 0, 0},
        SequenceCase{"SelectAllByPages", 400, " " + repeat('D', 80), 400, 1, 400},
        SequenceCase{"AndBackToTheAnchor", 400, " " + repeat('D', 80) + repeat('U', 80), 1, 1, 1},
        SequenceCase{"AnchorAtEndPagesUp", 400, repeat('D', 80) + " " + repeat('U', 3), 385, 385,
                     400},
        SequenceCase{"DownFromMiddle", 400, repeat('D', 40) + "u " + repeat('d', 7), 207, 200,
                     207}),
    CaseName());

// The selected set and the total follow the anchor and the cursor after every
// key of a long random run.
void expectInvariant(const BrowseState& state, const BrowserTable& table, std::size_t step) {
    const int cursor = cursorIndex(state);
    ASSERT_GE(cursor, 1) << "step " << step;
    ASSERT_LE(cursor, table.entryCount) << "step " << step;
    const int low = std::min(state.anchorIndex, cursor);
    const int high = std::max(state.anchorIndex, cursor);
    std::int64_t cents = 0;
    for (int i = 1; i <= table.entryCount; ++i) {
        // Outside selection mode the anchor is left over from an earlier selection, so the mode is
        // tested before the range counts.
        const bool want = state.selectionMode && i >= low && i <= high;
        ASSERT_EQ(entryAt(table, i).entry.selected, want) << "entry " << i << " at step " << step;
        if (want) cents += centsOfEntry(i);
    }
    ASSERT_EQ(state.selectedCents, cents) << "step " << step;
    ASSERT_EQ(state.selectedTotal, static_cast<Real>(cents) / 100) << "step " << step;
}

class SelectionInvariantTest : public testing::TestWithParam<int> {};

TEST_P(SelectionInvariantTest, HoldsAfterEveryKey) {
    BrowserTable table = tableOf(GetParam());
    BrowseState state;
    startBrowsing(state, table);
    // The seed is fixed for each log size, so a failing step can be reached again with the same
    // keys.
    std::mt19937 random(20240917u + static_cast<unsigned>(GetParam()));
    // Space is rarer than movement, so selections grow long.
    const std::string keys = "uuudddUUDD ";
    // Both bounds are included, hence size() - 1. One of the eleven characters is a space, so
    // about one key in eleven switches the selection.
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
    for (std::size_t step = 0; step < 20000; ++step) {
        press(state, table, keys[pick(random)]);
        // Checking after each key shows the step at which the rule first breaks, not just a wrong
        // end state.
        expectInvariant(state, table, step);
    }
}

// The parameter is the entry count. Logs of 1 to 3 entries are shorter than one page step of five,
// so paging runs into the clamp at once; 400 entries leave room for long selections.
INSTANTIATE_TEST_SUITE_P(Logs, SelectionInvariantTest, testing::Values(1, 2, 3, 7, 10, 400),
                         [](const testing::TestParamInfo<int>& entries) {
                             return "Entries" + std::to_string(entries.param);
                         });

// A log without entries: nothing moves and nothing can be selected.
TEST(EmptyLogSelection, KeysDoNothing) {
    BrowserTable table = tableOf(0);
    BrowseState state;
    startBrowsing(state, table);
    for (char key : std::string("udUD ud ")) press(state, table, key);
    // Tests topIndex itself, since cursorIndex would give 1 here, an entry this log does not have.
    EXPECT_EQ(state.topIndex, -1);
    EXPECT_FALSE(state.selectionMode);
    EXPECT_EQ(state.selectedCents, 0);
}

// Other scan codes leave everything as it was.
TEST(OtherScanCodes, ChangeNothing) {
    BrowserTable table = tableOf(10);
    BrowseState state;
    startBrowsing(state, table);
    for (char key : std::string("dd d")) press(state, table, key);
    // Entry 3 is the anchor and the cursor stands on 4, so a stray move would change the cursor or
    // the total.
    for (int code : {scan::f1, scan::home, scan::end, scan::left, scan::right, scan::del})
        moveByScanCode(state, table, code);
    EXPECT_EQ(cursorIndex(state), 4);
    EXPECT_EQ(state.selectedCents, centsOfEntry(3) + centsOfEntry(4));
}

// A selection that grows and shrinks back to a free anchor shows nothing
// left over: the total is exactly zero, never a negative residue.
TEST(RunningTotal, BackToFreeAnchorIsExactlyZero) {
    BrowserTable table = tableOf(10);
    entryAt(table, 1).cost = 0;
    // Binary fractions cannot hold these costs exactly, so adding and subtracting them as dollars
    // could leave a tiny remainder. They go to entries 2 to 7, which the six downs select and the
    // six ups release.
    const Real awkward[] = {0.1, 0.2, 0.7, 19.2, 0.21, 1.07};
    for (int i = 2; i <= 7; ++i) entryAt(table, i).cost = awkward[i - 2];
    BrowseState state;
    startBrowsing(state, table);
    for (char key : std::string(" dddddduuuuuu")) press(state, table, key);
    EXPECT_EQ(state.selectedTotal, 0.0);
    // A comparison takes -0.0 as equal to 0.0, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(state.selectedTotal));
}

}  // namespace

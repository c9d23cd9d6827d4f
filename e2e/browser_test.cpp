// The log browser through the real program: F1, the frame and the list, the
// cursor and the selection, deleting with its confirmation, printing to the
// LPT1 file, and the way back to the main screen with its total.

#include <gtest/gtest.h>

#include <vector>

#include "e2e/harness.h"
#include "e2e/screens.h"

namespace {

// Each test writes a MARLEK.DAT into a temporary directory, or leaves it out, starts Marlek there,
// sends keys and then compares screen cells and file bytes with what it expects. Entries go by
// number throughout: entryLine gives entry i as a log line, rowOf the same entry as a list row,
// and logOf and listShows build whole logs and screens from those numbers. The log has to be
// written before the session starts, since the first main screen already shows its total. Keys act
// on one running session, so each check depends on the cursor and selection left by the keys
// before it.
const std::string rates = "  1.2500000000E+01  3.0000000000E-01";

// Eight entries of 2 January 1992 from 9:00 to 16:00, entry i with i hours on
// line, so entry i costs i x 12.80.
std::string entryLine(int i) {
    // Entry 1 becomes "THUJAN9 0 2 1992 1 0" followed by the rates and a line end. One hour costs
    // 12.80, the sum of the two rates, 12.50 and 0.30.
    return "THUJAN" + std::to_string(8 + i) + " 0 2 1992 " + std::to_string(i) + " 0" + rates +
           "\r\n";
}

// The null pointer fills index 0 so that the index is the entry number; 0 stands for a blank row
// and must not be looked up. Each text is exactly 43 characters, the width of the list, and the
// printing test expects the same texts in LPT1.
const char* const rowOf[] = {
    nullptr,
    " 09:00a   THU 02 JAN 92   01:00   $  12.80 ",
    " 10:00a   THU 02 JAN 92   02:00   $  25.60 ",
    " 11:00a   THU 02 JAN 92   03:00   $  38.40 ",
    " 12:00p   THU 02 JAN 92   04:00   $  51.20 ",
    " 01:00p   THU 02 JAN 92   05:00   $  64.00 ",
    " 02:00p   THU 02 JAN 92   06:00   $  76.80 ",
    " 03:00p   THU 02 JAN 92   07:00   $  89.60 ",
    " 04:00p   THU 02 JAN 92   08:00   $ 102.40 ",
};

// Entries are joined in the order given. The same function makes the log a test starts from and
// the one it expects afterwards, so a comparison covers every byte, line ends included.
std::string logOf(std::initializer_list<int> entries) {
    std::string out;
    for (int i : entries) out += entryLine(i);
    return out;
}

// One list row as expected: an entry (0 for a blank row) and whether it is
// selected.
struct ListRow {
    int entry;
    bool selected = false;
};

// Compares the six list rows, screen rows 16 to 21, and the total line below them, stopping at the
// first difference. The cursor stays on screen row 18, the third of the six, and the list moves
// under it, so the expected rows also tell where the cursor is: {0}, {0}, {1} puts it on entry 1.
// Callers must pass at least six rows, as they are indexed without a check.
testing::AssertionResult listShows(const Session& s, const std::vector<ListRow>& rows,
                                   const std::string& total) {
    for (int j = 0; j < 6; ++j) {
        const int row = 16 + j;
        const ListRow& want = rows[static_cast<size_t>(j)];
        std::string text = want.entry ? rowOf[want.entry] : std::string(43, ' ');
        std::string shown = textAt(s, 19, row, 43);
        if (shown != text)
            return testing::AssertionFailure() << "list row " << row << " shows \"" << shown
                                               << "\", expected \"" << text << "\"\n"
                                               << screenDump(s);
        if (want.entry) {
            int fg = want.selected ? colour::lightCyan : colour::green;
            auto r = coloursAre(s, 19, 61, row, fg, colour::black);
            if (!r) return r << "\n(list row " << row << ")";
        } else {
            // Only the background is compared here, because a space shows nothing of its
            // foreground colour.
            for (int c = 19; c <= 61; ++c)
                if (cellAt(s, c, row).bg != colour::black)
                    return testing::AssertionFailure() << "blank list row " << row
                                                       << " is not black at " << c << "\n"
                                                       << screenDump(s);
        }
    }
    std::string shownTotal = textAt(s, 24, 23, 32);
    // The label with its dollar sign takes 25 of the 32 columns, so total must be padded to seven
    // characters, as in "   0.00". A question asked on this line replaces the label, so a match
    // also shows that no question is open.
    std::string wantTotal = " TOTAL COST SELECTED  : $" + total;
    if (shownTotal != wantTotal)
        return testing::AssertionFailure() << "total line shows \"" << shownTotal
                                           << "\", expected \"" << wantTotal << "\"\n"
                                           << screenDump(s);
    auto label = coloursAre(s, 24, 47, 23, colour::cyan, colour::black);
    if (!label) return label;
    // Column 48 is the dollar sign, which has the colour of the amount and not of the label: 24 +
    // 25 - 1 = 48.
    return coloursAre(s, 48, 55, 23, colour::green, colour::black);
}

// Members are destroyed in reverse order, so the session goes before the directory it was started
// in.
struct Browser : testing::Test {
    TempDir dir;
    Session s;
    std::string logPath() const { return dir.path + "/MARLEK.DAT"; }
    std::string printed() const { return readFileBytes(dir.path + "/LPT1"); }

    // The eight entries in the log, Marlek started and the browser opened.
    void openOnEightEntries() {
        writeFileBytes(logPath(), logOf({1, 2, 3, 4, 5, 6, 7, 8}));
        ASSERT_TRUE(startSession(s, dir.path));
        // 1 + 2 + ... + 8 = 36 hours, and 36 x 12.80 = 460.80.
        ASSERT_TRUE(isMainScreen(s, " 460.80"));
        ASSERT_TRUE(typeKeys(s, key::f1));
    }
};

TEST_F(Browser, OpensOverTheLowerHalfWithTheCursorOnTheFirstEntry) {
    // An ASSERT that fails inside the helper only leaves the helper. Without this wrapper the test
    // would go on sending keys to a session that never reached the browser.
    ASSERT_NO_FATAL_FAILURE(openOnEightEntries());
    using namespace colour;
    const std::string dh = "═";
    // The piece is a string because a box character takes several bytes in UTF-8, so the
    // constructor that repeats a single char cannot build the line.
    auto line = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    struct Piece {
        int column, row;
        std::string text;
        int fg, bg;
    };
    // The frame spans columns 18 to 62, two borders around the 43 list columns. In row 22 the two
    // joints fall on columns 23 and 57 (18 + 1 + 4 = 23, 23 + 1 + 33 = 57), where the sides of the
    // total box go on below. The joints in row 18 mark the cursor row.
    const Piece frame[] = {
        {18, 13, "╔" + line(dh, 43) + "╗", red, black},
        {18, 14, "║", red, black},
        {19, 14, "  TIME        DATE       ON-LINE    COST   ", cyan, black},
        {62, 14, "║", red, black},
        {18, 15, "╟" + line("─", 43) + "╢", red, black},
        {18, 16, "║", red, black},
        {62, 16, "║", red, black},
        {18, 17, "║", red, black},
        {18, 18, "╠", red, black},
        {62, 18, "╣", red, black},
        {62, 21, "║", red, black},
        {18, 22, "╚" + line(dh, 4) + "╦" + line(dh, 33) + "╦" + line(dh, 4) + "╝", red, black},
        {23, 23, "║", red, black},
        {57, 23, "║", red, black},
        {23, 24, "╚" + line(dh, 33) + "╝", red, black},
        {5, 13, "Use Up/Dn", yellow, blue},
        {5, 14, " Arrowns", yellow, blue},
        {5, 15, "to Scroll", yellow, blue},
        {5, 17, " Press D", yellow, blue},
        {5, 18, "to Delete", yellow, blue},
        {5, 20, " Press P", yellow, blue},
        {5, 21, "to Print", yellow, blue},
        {68, 15, "<ENTER>", yellow, blue},
        {68, 16, "To Exit", yellow, blue},
        {68, 19, "<SPACE>", yellow, blue},
        {68, 20, "Selects", yellow, blue},
    };
    for (const Piece& p : frame) {
        int cells = 0;
        // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
        // skipped. The top border is 135 bytes long but gives 45 cells.
        for (unsigned char c : p.text) cells += (c & 0xC0) != 0x80;
        EXPECT_EQ(textAt(s, p.column, p.row, cells), p.text) << "at row " << p.row;
        EXPECT_TRUE(coloursAre(s, p.column, p.column + cells - 1, p.row, p.fg, p.bg));
    }
    EXPECT_TRUE(listShows(s, {{0}, {0}, {1}, {2}, {3}, {4}}, "   0.00"));
    // The banner stays above the browser.
    EXPECT_EQ(textAt(s, 21, 6, 39), "              Version 2.1              ");
}

TEST_F(Browser, DeletesASelectionAfterYesReopensAndTheTotalFollows) {
    ASSERT_NO_FATAL_FAILURE(openOnEightEntries());
    ASSERT_TRUE(pressKeys(s, {key::down, key::down}));
    EXPECT_TRUE(listShows(s, {{1}, {2}, {3}, {4}, {5}, {6}}, "   0.00"));
    // The space starts the selection at the cursor, on entry 3, and each move then extends it to
    // the new cursor entry.
    ASSERT_TRUE(pressKeys(s, {" ", key::down, key::down}));
    // Entries 3 to 5: 38.40 + 51.20 + 64.00.
    EXPECT_TRUE(listShows(s, {{3, true}, {4, true}, {5, true}, {6}, {7}, {8}}, " 153.60"));

    ASSERT_TRUE(typeKeys(s, "D"));
    EXPECT_EQ(textAt(s, 24, 23, 32), "       ARE YOU SURE? (Y/N)      ");
    EXPECT_TRUE(coloursAre(s, 31, 48, 23, colour::yellow, colour::black));
    ASSERT_TRUE(typeKeys(s, "x"));  // only Y and N answer
    EXPECT_EQ(textAt(s, 24, 23, 32), "       ARE YOU SURE? (Y/N)      ");
    EXPECT_EQ(readFileBytes(logPath()), logOf({1, 2, 3, 4, 5, 6, 7, 8}));

    ASSERT_TRUE(typeKeys(s, "Y"));
    EXPECT_EQ(readFileBytes(logPath()), logOf({1, 2, 6, 7, 8}));
    EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT"));
    // Open again at once on what is left, cursor on the first entry.
    EXPECT_TRUE(listShows(s, {{0}, {0}, {1}, {2}, {6}, {7}}, "   0.00"));

    // The main screen must show the total of the shortened log: 460.80 - 153.60 = 307.20.
    ASSERT_TRUE(typeKeys(s, key::enter));
    // 12.80 + 25.60 + 76.80 + 89.60 + 102.40
    EXPECT_TRUE(isMainScreen(s, " 307.20"));
}

TEST_F(Browser, NoKeepsTheSelectionAndTheLog) {
    ASSERT_NO_FATAL_FAILURE(openOnEightEntries());
    ASSERT_TRUE(pressKeys(s, {" ", key::down}));
    ASSERT_TRUE(typeKeys(s, "d"));
    ASSERT_TRUE(typeKeys(s, "n"));
    EXPECT_TRUE(listShows(s, {{0}, {1, true}, {2, true}, {3}, {4}, {5}}, "  38.40"));
    EXPECT_EQ(readFileBytes(logPath()), logOf({1, 2, 3, 4, 5, 6, 7, 8}));
    // D outside selection mode asks nothing.
    ASSERT_TRUE(typeKeys(s, " "));
    ASSERT_TRUE(typeKeys(s, "D"));
    // The second space ended the selection, so D leaves the total line in place where the question
    // would otherwise stand.
    EXPECT_TRUE(listShows(s, {{0}, {1}, {2}, {3}, {4}, {5}}, "   0.00"));
    ASSERT_TRUE(typeKeys(s, key::enter));
    EXPECT_TRUE(isMainScreen(s, " 460.80"));
}

TEST_F(Browser, PagesMoveFiveAndStopAtTheEnds) {
    ASSERT_NO_FATAL_FAILURE(openOnEightEntries());
    ASSERT_TRUE(typeKeys(s, key::pageDown));
    // The cursor goes from entry 1 to 6, which puts entry 4 at the top and leaves one blank row
    // after entry 8.
    EXPECT_TRUE(listShows(s, {{4}, {5}, {6}, {7}, {8}, {0}}, "   0.00"));
    ASSERT_TRUE(typeKeys(s, key::pageDown));  // stops on the last entry
    EXPECT_TRUE(listShows(s, {{6}, {7}, {8}, {0}, {0}, {0}}, "   0.00"));
    ASSERT_TRUE(typeKeys(s, key::down));  // no further
    EXPECT_TRUE(listShows(s, {{6}, {7}, {8}, {0}, {0}, {0}}, "   0.00"));
    // A selection from the last entry back past the first.
    ASSERT_TRUE(pressKeys(s, {" ", key::pageUp}));
    // The cursor goes from 8 back to 3 and the selection runs upwards from its start: 33 hours x
    // 12.80 = 422.40.
    EXPECT_TRUE(listShows(s, {{1}, {2}, {3, true}, {4, true}, {5, true}, {6, true}},
                          " 422.40"));  // entries 3 to 8
    ASSERT_TRUE(typeKeys(s, key::pageUp));
    EXPECT_TRUE(listShows(s, {{0}, {0}, {1, true}, {2, true}, {3, true}, {4, true}}, " 460.80"));
    ASSERT_TRUE(typeKeys(s, key::up));  // no further
    EXPECT_TRUE(listShows(s, {{0}, {0}, {1, true}, {2, true}, {3, true}, {4, true}}, " 460.80"));
    // Keys the browser does not take change nothing.
    ASSERT_TRUE(pressKeys(s, {key::escape, key::f2, "q"}));
    EXPECT_TRUE(listShows(s, {{0}, {0}, {1, true}, {2, true}, {3, true}, {4, true}}, " 460.80"));
}

TEST_F(Browser, DeletingEveryEntryRemovesTheLogAndClosesTheBrowser) {
    ASSERT_NO_FATAL_FAILURE(openOnEightEntries());
    ASSERT_TRUE(pressKeys(s, {" ", key::pageDown, key::pageDown}));
    EXPECT_TRUE(listShows(s, {{6, true}, {7, true}, {8, true}, {0}, {0}, {0}}, " 460.80"));
    ASSERT_TRUE(pressKeys(s, {"D", "y"}));
    // The log is removed, not left behind with no bytes.
    EXPECT_FALSE(fileExists(logPath()));
    // Only the lock file stays, which is never removed.
    EXPECT_EQ(directoryNames(dir.path), std::vector<std::string>{"MARLEK.LCK"});
    // Straight back to the main screen, with no total left to show.
    EXPECT_TRUE(isMainScreen(s));
}

TEST_F(Browser, PrintsAllOrTheSelectedEntriesToLpt1) {
    ASSERT_NO_FATAL_FAILURE(openOnEightEntries());
    auto lines = [](std::initializer_list<int> entries) {
        std::string out;
        for (int i : entries) out += std::string(rowOf[i]) + "\r\n";
        // Every print ends with one empty line, which separates it from the next one in the file.
        return out + "\r\n";
    };
    // With nothing selected, P prints at once, without the question.
    ASSERT_TRUE(typeKeys(s, "P"));
    EXPECT_EQ(printed(), lines({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(listShows(s, {{0}, {0}, {1}, {2}, {3}, {4}}, "   0.00"));

    ASSERT_TRUE(pressKeys(s, {key::down, key::down, " ", key::down, key::down}));
    ASSERT_TRUE(typeKeys(s, "p"));
    EXPECT_EQ(textAt(s, 24, 23, 32), "     All or Selected?  (A/S)    ");
    ASSERT_TRUE(typeKeys(s, "z"));  // only A and S answer
    EXPECT_EQ(textAt(s, 24, 23, 32), "     All or Selected?  (A/S)    ");
    ASSERT_TRUE(typeKeys(s, "s"));
    // Each print is added after the earlier ones, so the expected text grows through the test.
    EXPECT_EQ(printed(), lines({1, 2, 3, 4, 5, 6, 7, 8}) + lines({3, 4, 5}));
    // The selection and its total are shown again as they were.
    EXPECT_TRUE(listShows(s, {{3, true}, {4, true}, {5, true}, {6}, {7}, {8}}, " 153.60"));

    ASSERT_TRUE(pressKeys(s, {"P", "A"}));
    EXPECT_EQ(printed(), lines({1, 2, 3, 4, 5, 6, 7, 8}) + lines({3, 4, 5}) +
                             lines({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(readFileBytes(logPath()), logOf({1, 2, 3, 4, 5, 6, 7, 8}));
}

// More entries than the old 299-line limit: every one is counted, shown,
// selected and deleted, the newest at the end included.
TEST_F(Browser, ALongLogIsReadToItsEnd) {
    // 400 entries of 2 January 1992 at 9:00; the last three of 2, 3 and 4
    // minutes, the others of 1 minute (0.21 each).
    auto line = [](int minutes) {
        return "THUJAN9 0 2 1992 0 " + std::to_string(minutes) + rates + "\r\n";
    };
    std::string log;
    // Each entry is rounded to cents before adding: 397 x 0.21 = 83.37, while unrounded costs
    // would come to 84.69.
    for (int i = 1; i <= 397; ++i) log += line(1);
    log += line(2) + line(3) + line(4);
    writeFileBytes(logPath(), log);
    ASSERT_TRUE(startSession(s, dir.path));
    // 397 x 0.21 + 0.43 + 0.64 + 0.85
    EXPECT_TRUE(isMainScreen(s, "  85.29"));

    ASSERT_TRUE(typeKeys(s, key::f1));
    std::string pages;
    // From entry 1 it takes 399 steps to reach entry 400. 79 pages of five give 395, so the 80th
    // is needed and stops at the end.
    for (int i = 0; i < 80; ++i) pages += key::pageDown;
    ASSERT_TRUE(typeKeys(s, pages));
    // The cursor is on entry 400 in row 18, so rows 16 and 17 hold entries 398 and 399 and row 19
    // is past the end.
    EXPECT_EQ(textAt(s, 19, 16, 43), " 09:00a   THU 02 JAN 92   00:02   $   0.43 ");
    EXPECT_EQ(textAt(s, 19, 17, 43), " 09:00a   THU 02 JAN 92   00:03   $   0.64 ");
    EXPECT_EQ(textAt(s, 19, 18, 43), " 09:00a   THU 02 JAN 92   00:04   $   0.85 ");
    EXPECT_EQ(textAt(s, 19, 19, 43), std::string(43, ' '));

    // Entries 395 to 400 selected and deleted; the first 394 stay.
    ASSERT_TRUE(pressKeys(s, {" ", key::pageUp}));
    EXPECT_EQ(textAt(s, 48, 23, 8), "$   2.55");  // 3 x 0.21 + 0.43 + 0.64 + 0.85
    ASSERT_TRUE(pressKeys(s, {"D", "Y"}));
    std::string kept;
    for (int i = 1; i <= 394; ++i) kept += line(1);
    EXPECT_EQ(readFileBytes(logPath()), kept);
    ASSERT_TRUE(typeKeys(s, key::enter));
    // 394 x 0.21 = 82.74, which is also 85.29 - 2.55.
    EXPECT_TRUE(isMainScreen(s, "  82.74"));
}

TEST_F(Browser, WithoutALogSaysSoUntilAKey) {
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, key::f1));
    EXPECT_EQ(textAt(s, 31, 18, 20), "MARLEK.DAT NOT FOUND");
    EXPECT_TRUE(coloursAre(s, 31, 50, 18, colour::lightCyan, colour::black));
    EXPECT_EQ(textAt(s, 18, 13, 1), "╔");
    ASSERT_TRUE(typeKeys(s, "x"));
    // The browser is not opened again: the main screen is back.
    EXPECT_TRUE(isMainScreen(s));
    // Looking for a log that is not there must not create one.
    EXPECT_FALSE(fileExists(logPath()));
}

TEST_F(Browser, AnEmptyLogShowsAnEmptyListAndOnlyEnterActs) {
    writeFileBytes(logPath(), "");
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(isMainScreen(s));
    ASSERT_TRUE(typeKeys(s, key::f1));
    EXPECT_TRUE(listShows(s, {{0}, {0}, {0}, {0}, {0}, {0}}, "   0.00"));
    // With no entry under the cursor, the space starts no selection, and neither D nor P asks its
    // question.
    ASSERT_TRUE(pressKeys(s, {key::down, key::pageDown, " ", "D", "P"}));
    EXPECT_TRUE(listShows(s, {{0}, {0}, {0}, {0}, {0}, {0}}, "   0.00"));
    EXPECT_EQ(printed(), "");
    // An empty log stays as an empty file, unlike one whose entries were all deleted in the
    // browser.
    EXPECT_EQ(readFileBytes(logPath()), "");
    ASSERT_TRUE(typeKeys(s, key::enter));
    EXPECT_TRUE(isMainScreen(s));
}

}  // namespace

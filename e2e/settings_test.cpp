// The rate settings through the real program: F2's menu, the rate editor,
// MARLEK.CFG as saved, and the rates a later recording is priced with.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/harness.h"
#include "e2e/screens.h"

namespace {

// Gives each test a fresh directory and one session of the program. The helpers read the files
// straight from disk, so a test can tell what was saved from what the screen shows. The session is
// declared after the directory and is therefore destroyed before it.
struct Settings : testing::Test {
    TempDir dir;
    Session s;
    std::string config() const { return readFileBytes(dir.path + "/MARLEK.CFG"); }
    std::string log() const { return readFileBytes(dir.path + "/MARLEK.DAT"); }
};

// The menu over the main screen: two options with their letters in light
// red, the ENTER hint, and blue where the prompt, the field and the legend
// were.
testing::AssertionResult isDefaultsMenu(const Session& s) {
    using namespace colour;
    struct Piece {
        int column, row;
        std::string text;
        int fg;
    };
    // Each hot letter is a piece of its own because a piece is checked against a single foreground
    // colour.
    const Piece pieces[] = {
        {30, 16, "R", lightRed},
        {31, 16, "ate Per Hour", yellow},
        {30, 18, "S", lightRed},
        {31, 18, "tandard Surcharge Rate", yellow},
        {31, 24, "<ENTER> When Done", yellow},
    };
    // The length in bytes serves as the number of columns, which holds because these texts are
    // plain ASCII. The colour check takes an inclusive last column, hence the minus one.
    for (const Piece& p : pieces) {
        int n = static_cast<int>(p.text.size());
        if (textAt(s, p.column, p.row, n) != p.text)
            return testing::AssertionFailure() << "row " << p.row << " lacks \"" << p.text
                                               << "\"\n"
                                               << screenDump(s);
        auto r = coloursAre(s, p.column, p.column + n - 1, p.row, p.fg, blue);
        if (!r) return r;
    }
    // What the main screen showed below the banner is hidden.
    const int blankRows[][3] = {{14, 18, 52}, {15, 18, 52}, {16, 10, 29}, {16, 43, 67},
                                {17, 18, 56}, {18, 18, 29}, {18, 53, 71}, {19, 18, 51},
                                {20, 18, 66}, {21, 18, 60}, {23, 20, 54}};
    // Each triple is a row, its first column and its last column, both inclusive. Rows 16 and 18
    // appear twice to leave out the options: "Rate Per Hour" fills columns 30 to 42 of row 16, so
    // the blanks checked there are 10 to 29 and 43 to 67.
    for (const auto& b : blankRows) {
        for (int c = b[1]; c <= b[2]; ++c) {
            TermCell cell = cellAt(s, c, b[0]);
            if (cell.text != " " || cell.bg != blue)
                return testing::AssertionFailure() << "cell (" << c << ", " << b[0]
                                                   << ") is not a blank on blue\n"
                                                   << screenDump(s);
        }
    }
    return testing::AssertionSuccess();
}

// The rate editor: its help lines and the dollar field showing `value`.
testing::AssertionResult isRateEditor(const Session& s, const std::string& value) {
    using namespace colour;
    // The ten leading spaces belong to the check, as does the blank run on row 16: they show that
    // the menu's option there was erased.
    if (textAt(s, 14, 17, 41) != "          Use PgUp/PgDn To Change Dollars" ||
        textAt(s, 14, 18, 42) != "          Use Up/Dn Arrows To Change Cents" ||
        textAt(s, 31, 21, 17) != "<ENTER> When Done" || textAt(s, 10, 16, 40) != std::string(40, ' '))
        return testing::AssertionFailure() << "the editor's texts are not in place\n"
                                           << screenDump(s);
    auto help = coloursAre(s, 24, 54, 17, yellow, blue);
    if (!help) return help;
    // The field is six columns, a dollar sign and five characters, so callers pad an amount below
    // ten: " 0.30".
    std::string field = textAt(s, 37, 15, 6);
    if (field != "$" + value)
        return testing::AssertionFailure() << "the field shows \"" << field << "\", expected \"$"
                                           << value << "\"\n"
                                           << screenDump(s);
    return coloursAre(s, 37, 42, 15, green, black);
}

TEST_F(Settings, NewRatesAreSavedAndPriceTheNextRecording) {
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, key::f2));
    EXPECT_TRUE(isDefaultsMenu(s));

    ASSERT_TRUE(typeKeys(s, "R"));
    // The directory started empty, so 12.50 is the program's own default.
    EXPECT_TRUE(isRateEditor(s, "12.50"));
    ASSERT_TRUE(typeKeys(s, key::up));
    EXPECT_TRUE(isRateEditor(s, "12.51"));
    ASSERT_TRUE(typeKeys(s, key::enter));
    // ENTER in the editor saves at once, before the menu is left. Both rates are written although
    // one changed, and the empty third line is the data directory.
    EXPECT_EQ(config(), " 1.2510000000E+01\r\n 3.0000000000E-01\r\n\r\n");
    EXPECT_TRUE(isDefaultsMenu(s));

    ASSERT_TRUE(typeKeys(s, "S"));
    EXPECT_TRUE(isRateEditor(s, " 0.30"));
    ASSERT_TRUE(typeKeys(s, key::down));
    EXPECT_TRUE(isRateEditor(s, " 0.29"));
    ASSERT_TRUE(typeKeys(s, key::enter));
    EXPECT_TRUE(isDefaultsMenu(s));

    ASSERT_TRUE(typeKeys(s, key::enter));
    EXPECT_TRUE(isMainScreen(s));
    // The second save must keep the 12.51 of the first.
    EXPECT_EQ(config(), " 1.2510000000E+01\r\n 2.9000000000E-01\r\n\r\n");

    ASSERT_TRUE(typeKeys(s, "130\r"));
    // The entry carries its own rates. This check matters because the total below, 12.80 for 1.5
    // hours, would be 19.20 with the default rates too.
    EXPECT_EQ(log(), "FRIJAN14 5 3 1992 1 30  1.2510000000E+01  2.9000000000E-01\r\n");
    EXPECT_TRUE(isMainScreen(s, "  19.20"));  // 12.51 + 0.29 is 12.80 an hour again
}

TEST_F(Settings, ADollarMoreChangesTheChargeButNotEarlierEntries) {
    // An hour and a half at 12.50 plus 0.30 makes 19.20, the total expected at the start.
    const std::string earlier = "THUJAN9 0 2 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n";
    writeFileBytes(dir.path + "/MARLEK.DAT", earlier);
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(isMainScreen(s, "  19.20"));
    ASSERT_TRUE(pressKeys(s, {key::f2, key::insert}));  // Insert acts as R
    ASSERT_TRUE(typeKeys(s, key::pageUp));
    EXPECT_TRUE(isRateEditor(s, "13.50"));
    // The first ENTER saves and returns to the menu, the second returns to the main screen.
    ASSERT_TRUE(pressKeys(s, {key::enter, key::enter}));
    // Leaving the menu keeps the total as it was.
    EXPECT_TRUE(isMainScreen(s, "  19.20"));
    ASSERT_TRUE(typeKeys(s, "130\r"));
    // 13.80 an hour for 1.5 hours is 20.70; the earlier entry keeps 19.20.
    EXPECT_TRUE(isMainScreen(s, "  39.90"));
    EXPECT_EQ(log(), earlier + "FRIJAN14 5 3 1992 1 30  1.3500000000E+01  3.0000000000E-01\r\n");
}

TEST_F(Settings, EnterInTheMenuTouchesNoFile) {
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, key::f2));
    // Keys the menu does not take are passed over.
    ASSERT_TRUE(pressKeys(s, {key::up, key::f1, key::escape, "x"}));
    EXPECT_TRUE(isDefaultsMenu(s));
    ASSERT_TRUE(typeKeys(s, key::enter));
    EXPECT_TRUE(isMainScreen(s));
    // An empty list rules out a configuration file, a log and any leftover temporary or lock file.
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{}));
}

TEST_F(Settings, TheOtherRateAndTheDataDirectoryAreWrittenBackAsRead) {
    ::mkdir((dir.path + "/d").c_str(), 0755);
    // The rates are in a shorter form than the program writes, so the save below shows both that
    // this form is read and how it is rewritten.
    writeFileBytes(dir.path + "/MARLEK.CFG", "12.5\r\n0.3\r\nd/\r\n");
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(pressKeys(s, {key::f2, "s", key::pageUp}));
    EXPECT_TRUE(isRateEditor(s, " 1.30"));
    ASSERT_TRUE(pressKeys(s, {key::enter, key::enter}));
    // The hourly rate keeps its value but takes the exponent form, and the directory line comes
    // back unchanged.
    EXPECT_EQ(config(), " 1.2500000000E+01\r\n 1.3000000000E+00\r\nd/\r\n");
}

}  // namespace

// Marlek on the terminals and locales a user may have: a locale that is not
// UTF-8 (frames in the terminal's line-drawing set, nothing above 127),
// NO_COLOR (no colour at all, marks in reverse video and bold), terminals
// that cannot place the cursor, and a terminal too small for the screen.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/screens.h"

namespace {

const std::string rates = "  1.2500000000E+01  3.0000000000E-01";

// Three entries of 2 January 1992, entry i with i hours on line (i x 12.80).
std::string threeEntries() {
    std::string log;
    for (int i = 1; i <= 3; ++i)
        log += "THUJAN" + std::to_string(8 + i) + " 0 2 1992 " + std::to_string(i) + " 0" + rates + "\r\n";
    return log;
}

// Every SGR the program sent, by its parameters.
std::vector<std::string> sgrParameters(const std::string& output) {
    std::vector<std::string> found;
    for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < output.size() && (output[end] < 0x40 || output[end] > 0x7e)) ++end;
        if (end < output.size() && output[end] == 'm') found.push_back(output.substr(at + 2, end - at - 2));
    }
    return found;
}

bool onlyAscii(const std::string& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 127) return false;
    return true;
}

// The code page 437 codes of a run of cells.
std::vector<int> codesAt(const Session& s, int column, int row, int count) {
    std::vector<int> codes;
    for (int c = column; c < column + count; ++c) codes.push_back(cellAt(s, c, row).code);
    return codes;
}

std::vector<int> repeated(int first, int middle, int count, int last) {
    std::vector<int> codes{first};
    codes.insert(codes.end(), static_cast<std::size_t>(count), middle);
    codes.push_back(last);
    return codes;
}

class NotUtf8 : public testing::TestWithParam<const char*> {};

// The banner's double frame comes in single lines, the text and colours in
// their places, and not one byte above 127 is sent, on the main screen and
// in the browser.
TEST_P(NotUtf8, FramesGoInLineDrawingAndTextStaysInPlace) {
    TempDir dir;
    writeFileBytes(dir.path + "/MARLEK.DAT", threeEntries());
    Session s;
    SessionOptions o;
    o.environment = {std::string("LC_ALL=") + GetParam()};
    ASSERT_TRUE(startSession(s, dir.path, o));
    // ┌ ─ ┐, │, └ ┘ in code page 437.
    EXPECT_EQ(codesAt(s, 20, 3, 41), repeated(218, 196, 39, 191)) << screenDump(s);
    EXPECT_EQ(codesAt(s, 20, 4, 1), std::vector<int>{179});
    EXPECT_EQ(codesAt(s, 60, 7, 1), std::vector<int>{179});
    EXPECT_EQ(codesAt(s, 20, 8, 41), repeated(192, 196, 39, 217));
    EXPECT_EQ(textAt(s, 21, 5, 39), std::string(16, ' ') + "Marlek" + std::string(17, ' '));
    EXPECT_TRUE(coloursAre(s, 20, 20, 3, colour::red, colour::black));
    EXPECT_TRUE(coloursAre(s, 37, 42, 5, colour::yellow, colour::black));
    EXPECT_EQ(textAt(s, 23, 16, 35), " ENTER TIME ON LINE :       (HH:MM)");
    EXPECT_EQ(textAt(s, 16, 18, 43), "       TOTAL COST FOR THIS MONTH : $  76.80");

    ASSERT_TRUE(typeKeys(s, "12"));
    EXPECT_TRUE(entryFieldShows(s, "  :12"));
    ASSERT_TRUE(typeKeys(s, std::string(key::backspace) + std::string(key::backspace)));
    ASSERT_TRUE(typeKeys(s, key::f1));
    // The browser's frame: its tees and the single divider as line drawing.
    EXPECT_EQ(codesAt(s, 18, 13, 45), repeated(218, 196, 43, 191)) << screenDump(s);
    EXPECT_EQ(codesAt(s, 18, 15, 45), repeated(195, 196, 43, 180));
    EXPECT_EQ(codesAt(s, 18, 18, 1), std::vector<int>{195});
    EXPECT_EQ(codesAt(s, 23, 22, 1), std::vector<int>{194});
    EXPECT_EQ(textAt(s, 19, 18, 43), " 09:00a   THU 02 JAN 92   01:00   $  12.80 ");
    EXPECT_EQ(textAt(s, 24, 23, 33), " TOTAL COST SELECTED  : $   0.00 ");
    EXPECT_TRUE(onlyAscii(s.output));
    sendKeys(s, key::enter);
    ASSERT_TRUE(typeKeys(s, ""));
    sendKeys(s, key::enter);
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 0);
    EXPECT_TRUE(onlyAscii(s.output));
    // The line-drawing set is shifted out whatever the way out.
    EXPECT_TRUE(terminalState(s).penReset);
}

INSTANTIATE_TEST_SUITE_P(Locales, NotUtf8, testing::Values("C", "POSIX"));

// Under the Linux console's entry the set is shifted in with SO after the
// start designates it; the cells come out the same.
TEST(NotUtf8OnLinux, ShiftsTheDesignatedSetIn) {
    TempDir dir;
    Session s;
    SessionOptions o;
    o.term = "linux";
    o.environment = {"LC_ALL=C"};
    ASSERT_TRUE(startSession(s, dir.path, o));
    EXPECT_NE(s.output.find("\x1b)0"), std::string::npos);
    EXPECT_NE(s.output.find("\x0e"), std::string::npos);
    EXPECT_EQ(codesAt(s, 20, 3, 41), repeated(218, 196, 39, 191)) << screenDump(s);
    EXPECT_TRUE(onlyAscii(s.output));
}

// Two ways to a screen without colour: NO_COLOR, and a terminal whose
// terminfo entry lists no colours (a VT100 or VT220, where colour would not
// show and the browser's cursor row would be lost).
struct WithoutColour {
    const char* name;
    const char* term;
    const char* environment;
};

void PrintTo(const WithoutColour& way, std::ostream* out) { *out << way.name; }

class NoColor : public testing::TestWithParam<WithoutColour> {
protected:
    void SetUp() override {
        writeFileBytes(dir.path + "/MARLEK.DAT", threeEntries());
        SessionOptions o;
        o.term = GetParam().term;
        if (*GetParam().environment != 0) o.environment = {GetParam().environment};
        ASSERT_TRUE(startSession(s, dir.path, o));
    }
    void TearDown() override {
        // No colour was ever sent: only resets, bold and reverse video.
        for (const std::string& p : sgrParameters(s.output)) {
            for (std::size_t start = 0; start <= p.size();) {
                std::size_t end = p.find(';', start);
                if (end == std::string::npos) end = p.size();
                const std::string one = p.substr(start, end - start);
                EXPECT_TRUE(one.empty() || one == "0" || one == "1" || one == "7") << "SGR " << p;
                start = end + 1;
            }
        }
    }
    TempDir dir;
    Session s;
};

TEST_P(NoColor, TheEntryFieldIsInReverseVideoAndThePromptBold) {
    EXPECT_EQ(textAt(s, 23, 16, 22), " ENTER TIME ON LINE : ");
    EXPECT_TRUE(cellAt(s, 24, 16).bold);
    EXPECT_TRUE(cellAt(s, 45, 16).reverse);
    EXPECT_FALSE(cellAt(s, 50, 16).reverse);
    ASSERT_TRUE(typeKeys(s, "130"));
    EXPECT_EQ(textAt(s, 45, 16, 5), " 1:30");
    for (int c = 45; c <= 49; ++c) EXPECT_TRUE(cellAt(s, c, 16).reverse) << c;
    // The banner and the legend are plain.
    EXPECT_FALSE(cellAt(s, 37, 5).reverse);
    EXPECT_FALSE(cellAt(s, 37, 5).bold);
}

TEST_P(NoColor, TheBrowsersCursorRowAndSelectionAreInReverseVideo) {
    ASSERT_TRUE(typeKeys(s, key::f1));
    EXPECT_EQ(textAt(s, 19, 18, 43), " 09:00a   THU 02 JAN 92   01:00   $  12.80 ");
    auto rowReverse = [&](int row) {
        for (int c = 19; c <= 61; ++c)
            if (!cellAt(s, c, row).reverse) return false;
        return true;
    };
    EXPECT_TRUE(rowReverse(18));
    EXPECT_FALSE(rowReverse(19));
    // SPACE selects the cursor's entry, then Down takes the selection along:
    // the selected rows are in reverse video (and bold), the others plain.
    ASSERT_TRUE(pressKeys(s, {" ", key::down}));
    EXPECT_EQ(textAt(s, 19, 18, 43), " 10:00a   THU 02 JAN 92   02:00   $  25.60 ");
    EXPECT_TRUE(rowReverse(17));
    EXPECT_TRUE(cellAt(s, 20, 17).bold);
    EXPECT_TRUE(rowReverse(18));
    EXPECT_FALSE(rowReverse(19));
    EXPECT_EQ(textAt(s, 49, 23, 7), "  38.40");
    // The prompt of a delete shows bold.
    ASSERT_TRUE(typeKeys(s, "D"));
    EXPECT_EQ(textAt(s, 24, 23, 32), "       ARE YOU SURE? (Y/N)      ");
    EXPECT_TRUE(cellAt(s, 31, 23).bold);
    ASSERT_TRUE(typeKeys(s, "N"));
}

TEST_P(NoColor, TheDefaultsMenuShowsItsOptionsLettersBold) {
    ASSERT_TRUE(typeKeys(s, key::f2));
    EXPECT_EQ(textAt(s, 30, 16, 13), "Rate Per Hour");
    EXPECT_TRUE(cellAt(s, 30, 16).bold);
    EXPECT_FALSE(cellAt(s, 31, 16).bold);
    EXPECT_EQ(textAt(s, 30, 18, 1), "S");
    EXPECT_TRUE(cellAt(s, 30, 18).bold);
    // The rate being edited is a field: reverse video.
    ASSERT_TRUE(typeKeys(s, "R"));
    EXPECT_EQ(textAt(s, 37, 15, 6), "$12.50");
    EXPECT_TRUE(cellAt(s, 40, 15).reverse);
}

INSTANTIATE_TEST_SUITE_P(Ways, NoColor,
                         testing::Values(WithoutColour{"NO_COLOR", "xterm-256color", "NO_COLOR=1"},
                                         WithoutColour{"vt220", "vt220", ""},
                                         WithoutColour{"vt100", "vt100", "LC_ALL=C"}),
                         [](const testing::TestParamInfo<WithoutColour>& way) { return way.param.name; });

// Where the program cannot draw at all it says so on one line and ends with
// status 1, touching nothing and sending no control sequence.
TEST(TerminalThatCannotPlaceTheCursor, IsRefusedWithOneLine) {
    struct Case {
        const char* term;
        const char* line;
    };
    const Case cases[] = {
        {"dumb", "marlek: the terminal TERM=dumb cannot place the cursor, which Marlek needs"},
        {"", "marlek: TERM is not set, so the terminal is not known; Marlek needs one that can place the cursor"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Session s;
        SessionOptions o;
        o.term = c.term;
        ASSERT_TRUE(startSession(s, dir.path, o));
        ASSERT_TRUE(waitForExit(s));
        EXPECT_EQ(exitStatus(s), 1) << c.term;
        EXPECT_EQ(s.output, std::string(c.line) + "\r\n") << c.term;
        EXPECT_TRUE(directoryNames(dir.path).empty()) << c.term;
        EXPECT_TRUE(terminalState(s).modesAsFound);
    }
}

// The notice's rows as the terminal shows them, trailing blanks dropped.
std::vector<std::string> noticeShown(const Session& s, int columns) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 4; ++row) {
        std::string text = textAt(s, 1, row, columns);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        rows.push_back(text);
    }
    return rows;
}

// A terminal size, and the notice as it must show there: broken between
// words, never inside one.
struct SmallSize {
    int columns;
    int rows;
    std::vector<std::string> notice;
};

void PrintTo(const SmallSize& size, std::ostream* out) { *out << size.columns << "x" << size.rows; }

class SmallTerminal : public testing::TestWithParam<SmallSize> {};

TEST_P(SmallTerminal, ShowsTheNoticeDropsEveryKeyAndComesBackAsItWas) {
    const SmallSize& size = GetParam();
    const int columns = size.columns;
    const int rows = size.rows;
    TempDir dir;
    const std::string log = threeEntries();
    writeFileBytes(dir.path + "/MARLEK.DAT", log);
    Session s;
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(isMainScreen(s, "  76.80"));
    ASSERT_TRUE(resizeTerminal(s, columns, rows));
    std::vector<std::string> notice = size.notice;
    notice.resize(4);
    EXPECT_EQ(noticeShown(s, columns), notice);
    // Digits and ENTER would record an entry; F1, SPACE, D and Y would
    // delete one. Unseen, none of them acts.
    ASSERT_TRUE(pressKeys(s, {"5", key::enter}));
    EXPECT_EQ(noticeShown(s, columns), notice);
    ASSERT_TRUE(pressKeys(s, {key::f1, " ", "D", "Y"}));
    EXPECT_EQ(noticeShown(s, columns), notice);
    EXPECT_FALSE(hasExited(s));
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), log);

    ASSERT_TRUE(resizeTerminal(s, 80, 25));
    EXPECT_TRUE(isMainScreen(s, "  76.80"));
    EXPECT_TRUE(entryFieldShows(s, "     "));
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), log);

    // Small again, Ctrl-C still leaves with 255.
    ASSERT_TRUE(resizeTerminal(s, columns, rows));
    sendKeys(s, key::ctrlC);
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 255);
    EXPECT_TRUE(terminalState(s).modesAsFound);
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), log);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallTerminal,
    testing::Values(SmallSize{80, 24,
                              {"Marlek needs a terminal of at least 80 columns and 25 rows; this one is 80x24.",
                               "Make it larger to go on, or press Ctrl-C to leave."}},
                    SmallSize{60, 20,
                              {"Marlek needs a terminal of at least 80 columns and 25 rows;",
                               "this one is 60x20. Make it larger to go on, or press Ctrl-C",
                               "to leave."}}),
    [](const testing::TestParamInfo<SmallSize>& size) {
        return std::to_string(size.param.columns) + "x" + std::to_string(size.param.rows);
    });

}  // namespace

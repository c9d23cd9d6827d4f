// Marlek started on a terminal: the main screen, the entry field, and the
// ways out (ENTER on an empty field, Ctrl-C, a signal, no terminal at all).

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "e2e/harness.h"
#include "e2e/screens.h"
#include "testing/case_names.h"

namespace {

struct MainScreen : testing::Test {
    TempDir dir;
    Session s;
};

TEST_F(MainScreen, IsDrawnAtStartWithTheCursorBehindTheField) {
    ASSERT_TRUE(startSession(s, dir.path));
    EXPECT_FALSE(hasExited(s));
    EXPECT_TRUE(isMainScreen(s));
    EXPECT_EQ(cursorPosition(s), (CursorPosition{50, 16}));
    // The bright colours go as SGR 90-97: a VTE terminal would show bold
    // light grey, not yellow.
    EXPECT_FALSE(cellAt(s, 24, 16).bold);
    // Nothing is created in the working directory by looking.
    EXPECT_EQ(directoryNames(dir.path), std::vector<std::string>{});
}

// Each terminal type with colours shows the same ones, the 8-colour ones
// through bold (those without colour: terminal_kinds_test.cpp).
class MainScreenOnTerminal : public testing::TestWithParam<const char*> {};

TEST_P(MainScreenOnTerminal, ShowsTheSameCells) {
    TempDir dir;
    Session s;
    SessionOptions o;
    o.term = GetParam();
    ASSERT_TRUE(startSession(s, dir.path, o));
    EXPECT_TRUE(isMainScreen(s));
    ASSERT_TRUE(typeKeys(s, "42"));
    EXPECT_TRUE(entryFieldShows(s, "  :42"));
}

INSTANTIATE_TEST_SUITE_P(Terms, MainScreenOnTerminal,
                         testing::Values("xterm-256color", "xterm", "linux", "tmux-256color",
                                         "screen"),
                         ValueName());

// Digits typed one at a time, with what the field shows after each key.
TEST_F(MainScreen, EntryFieldFollowsEveryKey) {
    struct Step {
        std::string_view keys;
        const char* field;
    };
    const Step steps[] = {
        {"1", "  :01"},
        {"2", "  :12"},
        {"3", " 1:23"},
        {"0", "12:30"},
        {"5", "12:30"},          // a fifth digit is ignored
        {key::backspace, " 1:23"},
        {"x", " 1:23"},          // letters, arrows, F3 and ESC change nothing
        {key::up, " 1:23"},
        {key::f3, " 1:23"},
        {key::escape, " 1:23"},
        {key::backspace, "  :12"},
        {key::backspace, "  :01"},
        {key::backspace, "     "},  // the colon goes with the last digit
        {key::backspace, "     "},
    };
    ASSERT_TRUE(startSession(s, dir.path));
    for (const Step& step : steps) {
        ASSERT_TRUE(typeKeys(s, step.keys));
        EXPECT_TRUE(entryFieldShows(s, step.field)) << "after " << testing::PrintToString(step.keys);
    }
    // The rest of the main screen is untouched by the field.
    EXPECT_EQ(textAt(s, 23, 16, 22), " ENTER TIME ON LINE : ");
    EXPECT_EQ(textAt(s, 50, 16, 8), " (HH:MM)");
}

TEST_F(MainScreen, OneThreeZeroShowsOneThirty) {
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, "130"));
    EXPECT_TRUE(entryFieldShows(s, " 1:30"));
    EXPECT_TRUE(coloursAre(s, 45, 49, 16, colour::lightGreen, colour::black));
}

TEST_F(MainScreen, AltLettersWhoseScanCodesAreDigitsEnterThem) {
    ASSERT_TRUE(startSession(s, dir.path));
    // Alt+B, Alt+N, Alt+M have scan codes 48, 49, 50: the digits 0, 1, 2.
    ASSERT_TRUE(pressKeys(s, {"\x1b" "b", "\x1b" "n", "\x1b" "m"}));
    EXPECT_TRUE(entryFieldShows(s, " 0:12"));
}

TEST_F(MainScreen, EnterOnAnEmptyFieldEndsLeavingTheScreen) {
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, "7"));
    ASSERT_TRUE(typeKeys(s, key::backspace));
    sendKeys(s, key::enter);
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 0);
    // The whole screen stays, with the shell's prompt to come on the line
    // below it.
    EXPECT_TRUE(isMainScreen(s, "", scrolledAtExit));
    EXPECT_EQ(cursorPosition(s), (CursorPosition{1, 25}));
    TerminalState t = terminalState(s);
    EXPECT_TRUE(t.cursorVisible);
    EXPECT_FALSE(t.alternateScreen);
    EXPECT_TRUE(t.autowrap);
    EXPECT_TRUE(t.penReset);
    EXPECT_TRUE(t.modesAsFound);
    // Nothing is recorded.
    EXPECT_FALSE(fileExists(dir.path + "/MARLEK.DAT"));
}

TEST_F(MainScreen, CtrlCShowsCaretCAndEndsWith255) {
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, "45"));
    sendKeys(s, key::ctrlC);
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 255);
    // ^C at the cursor behind the field; the screen stays above the line
    // left for the shell's prompt.
    const int row16 = 16 - scrolledAtExit;
    EXPECT_EQ(textAt(s, 50, row16, 2), "^C") << screenDump(s);
    EXPECT_EQ(textAt(s, 45, row16, 5), "  :45");
    EXPECT_EQ(textAt(s, 21, 5 - scrolledAtExit, 39),
              std::string(16, ' ') + "Marlek" + std::string(17, ' '));
    EXPECT_EQ(cursorPosition(s), (CursorPosition{1, 25}));
    TerminalState t = terminalState(s);
    EXPECT_TRUE(t.cursorVisible);
    EXPECT_FALSE(t.alternateScreen);
    EXPECT_TRUE(t.autowrap);
    EXPECT_TRUE(t.modesAsFound);
}

TEST_F(MainScreen, TerminationSignalsRestoreTheTerminal) {
    for (int sig : {SIGTERM, SIGHUP}) {
        Session run;
        ASSERT_TRUE(startSession(run, dir.path));
        ::kill(run.pid, sig);
        ASSERT_TRUE(waitForExit(run)) << "signal " << sig;
        TerminalState t = terminalState(run);
        EXPECT_TRUE(t.cursorVisible) << "signal " << sig;
        EXPECT_TRUE(t.autowrap) << "signal " << sig;
        EXPECT_TRUE(t.modesAsFound) << "signal " << sig;
        EXPECT_FALSE(t.alternateScreen) << "signal " << sig;
        // The last screen stays in view.
        EXPECT_EQ(textAt(run, 23, 16 - scrolledAtExit, 22), " ENTER TIME ON LINE : ")
            << "signal " << sig;
    }
}

TEST_F(MainScreen, AnUnknownEscapeSequenceLeavesNoCharactersBehind) {
    ASSERT_TRUE(startSession(s, dir.path));
    // Digits inside a sequence the program does not know must not reach the
    // field; the digit after it does.
    ASSERT_TRUE(typeKeys(s, "\x1b[99~"));
    ASSERT_TRUE(typeKeys(s, "\x1b[1;3P"));
    EXPECT_TRUE(entryFieldShows(s, "     "));
    ASSERT_TRUE(typeKeys(s, "5"));
    EXPECT_TRUE(entryFieldShows(s, "  :05"));
}

TEST_F(MainScreen, ATooSmallTerminalGetsANoticeAndTheScreenComesBack) {
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, "12"));
    ASSERT_TRUE(resizeTerminal(s, 60, 20));
    EXPECT_FALSE(hasExited(s));
    EXPECT_NE(textAt(s, 23, 16, 22), " ENTER TIME ON LINE : ") << screenDump(s);
    ASSERT_TRUE(resizeTerminal(s, 80, 25));
    // Redrawn whole, the digits typed before still in the field.
    ASSERT_TRUE(typeKeys(s, "3"));
    EXPECT_TRUE(entryFieldShows(s, " 1:23"));
    EXPECT_EQ(textAt(s, 21, 6, 39), "              Version 2.1              ");
    EXPECT_EQ(cellAt(s, 1, 1).bg, colour::blue);
}

TEST_F(MainScreen, ALargerTerminalShowsTheScreenAtTheTopLeft) {
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(resizeTerminal(s, 100, 30));
    EXPECT_TRUE(isMainScreen(s));
    ASSERT_TRUE(typeKeys(s, "9"));
    EXPECT_TRUE(entryFieldShows(s, "  :09"));
}

// F1 as the common terminals send it opens the browser (no log here, so it
// says so); F2 the defaults menu.
struct KeyForm {
    const char* name;
    std::string_view bytes;
    int row;
    const char* shows;
};

void PrintTo(const KeyForm& k, std::ostream* os) { *os << k.name; }

class FunctionKeyForms : public testing::TestWithParam<KeyForm> {};

TEST_P(FunctionKeyForms, OpenTheirScreens) {
    TempDir dir;
    Session s;
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, GetParam().bytes));
    EXPECT_NE(rowText(s, GetParam().row).find(GetParam().shows), std::string::npos)
        << screenDump(s);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FunctionKeyForms,
    testing::Values(KeyForm{"F1Xterm", "\x1bOP", 18, "MARLEK.DAT NOT FOUND"},
                    KeyForm{"F1Vt220", "\x1b[11~", 18, "MARLEK.DAT NOT FOUND"},
                    KeyForm{"F1LinuxConsole", "\x1b[[A", 18, "MARLEK.DAT NOT FOUND"},
                    KeyForm{"F2Xterm", "\x1bOQ", 16, "Rate Per Hour"},
                    KeyForm{"F2Vt220", "\x1b[12~", 16, "Rate Per Hour"},
                    KeyForm{"F2LinuxConsole", "\x1b[[B", 16, "Rate Per Hour"}),
    CaseName());

TEST(NotATerminal, StandardInputFromDevNullEndsWithStatus1) {
    TempDir dir;
    PlainRun r = runWithoutTerminal(dir.path, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.standardError.begin(), r.standardError.end(), '\n'), 1)
        << r.standardError;
    EXPECT_EQ(r.standardOutput, "");
}

TEST(NotATerminal, StandardOutputToAPipeEndsWithStatus1) {
    TempDir dir;
    PlainRun r = runWithoutTerminal(dir.path, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.standardError.begin(), r.standardError.end(), '\n'), 1)
        << r.standardError;
    // Not a single escape sequence went into the pipe.
    EXPECT_EQ(r.standardOutput, "");
}

}  // namespace

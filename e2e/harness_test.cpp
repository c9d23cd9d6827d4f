// The harness checked against a shell script, so that a failing Marlek case
// is Marlek's fault and not the harness's.

#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

// The script goes to sh as one -c argument, with the other options left at their defaults. C++
// turns each '\\033' into \033, which printf then turns into ESC. A script that ends in read stays
// alive there waiting for input, which startSession accepts as idle.
SessionOptions shellScript(const std::string& script) {
    SessionOptions o;
    o.program = "/bin/sh";
    o.arguments = {"-c", script};
    return o;
}

TEST(Harness, MapsSgrColoursBackToDosColours) {
    TempDir dir;
    Session s;
    // red on blue, bright yellow (93) on black, bold + 32 (the 8-colour way
    // to show light green), then SGR 0.
    ASSERT_TRUE(startSession(
        s, dir.path,
        shellScript("printf '\\033[H\\033[31;44mA\\033[93;40mB\\033[1;32mC\\033[0mD'; read x")));
    EXPECT_EQ(textAt(s, 1, 1, 4), "ABCD");
    // SGR and DOS number these two the other way round: 31 is terminal colour 1 but DOS red is 4,
    // and 44 is terminal colour 4 but DOS blue is 1. An unmapped number would show them swapped.
    EXPECT_EQ(cellAt(s, 1, 1).fg, colour::red);
    EXPECT_EQ(cellAt(s, 1, 1).bg, colour::blue);
    EXPECT_EQ(cellAt(s, 2, 1).fg, colour::yellow);
    EXPECT_EQ(cellAt(s, 2, 1).bg, colour::black);
    // Green is 2, and bold adds 8, which gives light green, 10.
    EXPECT_EQ(cellAt(s, 3, 1).fg, colour::lightGreen);
    EXPECT_TRUE(cellAt(s, 3, 1).bold);
    EXPECT_EQ(cellAt(s, 4, 1).fg, colour::terminalDefault);
    EXPECT_EQ(cursorPosition(s), (CursorPosition{5, 1}));
}

TEST(Harness, MapsBoxCharactersToCodePage437) {
    TempDir dir;
    Session s;
    // The escape sequence gives row 3 then column 20, while textAt and cellAt take the column
    // first.
    ASSERT_TRUE(startSession(s, dir.path, shellScript("printf '\\033[3;20H╔═╗☺⌂é'; read x")));
    EXPECT_EQ(textAt(s, 20, 3, 6), "╔═╗☺⌂é");
    EXPECT_EQ(cellAt(s, 20, 3).code, 201);
    EXPECT_EQ(cellAt(s, 21, 3).code, 205);
    EXPECT_EQ(cellAt(s, 22, 3).code, 187);
    // Codes 1 and 127 lie where ASCII has control characters, yet code page 437 draws them as ☺
    // and ⌂.
    EXPECT_EQ(cellAt(s, 23, 3).code, 1);
    EXPECT_EQ(cellAt(s, 24, 3).code, 127);
    EXPECT_EQ(cellAt(s, 25, 3).code, 130);
}

// The sleep lasts four times the 100 ms of silence that counts as quiet, so a wait that went by
// silence alone would return with just "first" on the screen.
TEST(Harness, QuietWaitsThroughAPauseUntilTheProgramReads) {
    TempDir dir;
    Session s;
    // A pause much longer than the quiet time: idle only once the read begins.
    ASSERT_TRUE(startSession(s, dir.path,
                             shellScript("printf first; sleep 0.4; printf ' second'; read x; "
                                         "printf ' got:%s' \"$x\"; read y")));
    EXPECT_EQ(textAt(s, 1, 1, 12), "first second");
    ASSERT_TRUE(typeKeys(s, "abc\r"));
    // The tty echoes abc and the line end on row 1, so the script's answer lands on row 2.
    EXPECT_NE(rowText(s, 2).find("got:abc"), std::string::npos) << screenDump(s);
}

TEST(Harness, ReportsExitStatusAndTheTerminalLeftBehind) {
    TempDir dir;
    Session s;
    // Cursor hidden, autowrap off and the tty in raw mode: nothing restored.
    ASSERT_TRUE(startSession(
        s, dir.path, shellScript("stty raw -echo; printf '\\033[?25l\\033[?7l\\033[31mX'; exit 7")));
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 7);
    // Each step of the script shows in a flag of its own: ?25l the cursor, ?7l autowrap, 31 the
    // pen and stty the modes.
    TerminalState t = terminalState(s);
    EXPECT_FALSE(t.cursorVisible);
    EXPECT_FALSE(t.autowrap);
    EXPECT_FALSE(t.penReset);
    EXPECT_FALSE(t.modesAsFound);
    EXPECT_FALSE(t.alternateScreen);
}

// The counterpart of the case before: the same state is changed and then undone, which proves that
// the flags can also come out true.
TEST(Harness, SeesATerminalPutBack) {
    TempDir dir;
    Session s;
    ASSERT_TRUE(startSession(
        s, dir.path,
        shellScript("saved=$(stty -g); printf '\\033[?1049h\\033[?25l\\033[?7l'; stty raw -echo; "
                    "stty \"$saved\"; printf '\\033[?1049l\\033[?25h\\033[?7h\\033[0m'")));
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 0);
    TerminalState t = terminalState(s);
    EXPECT_TRUE(t.cursorVisible);
    EXPECT_TRUE(t.autowrap);
    EXPECT_TRUE(t.penReset);
    EXPECT_TRUE(t.modesAsFound);
    EXPECT_FALSE(t.alternateScreen);
}

TEST(Harness, AHungProgramFailsTheWaitAndIsKilled) {
    TempDir dir;
    pid_t pid = -1;
    {
        Session s;
        // Set before the start, so that the wait meant to fail takes one second and not the
        // default twenty.
        s.limit = std::chrono::milliseconds(1000);
        ASSERT_TRUE(startSession(s, dir.path, shellScript("read x")));
        pid = s.pid;
        EXPECT_FALSE(waitForText(s, 1, "never"));
        EXPECT_FALSE(hasExited(s));
    }
    // The destructor killed and reaped the child.
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(Harness, RunsWithoutATerminal) {
    TempDir dir;
    PlainRun r = runWithoutTerminal(
        dir.path, false, shellScript("[ -t 0 ] && echo tty; echo out; echo err >&2; exit 3"));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.standardOutput, "out\n");
    EXPECT_EQ(r.standardError, "err\n");
    PlainRun t = runWithoutTerminal(dir.path, true, shellScript("[ -t 0 ] && echo tty"));
    EXPECT_EQ(t.standardOutput, "tty\n");
}

TEST(Harness, ClockFollowsFaketime) {
    TempDir dir;
    // The format stops at minutes, so the few moments the clock runs on from 14:05:00 do not show.
    PlainRun r = runWithoutTerminal(dir.path, false, shellScript("date '+%a %d %b %Y %H:%M'"));
    EXPECT_EQ(r.standardOutput, "Fri 03 Jan 1992 14:05\n");
}

}  // namespace

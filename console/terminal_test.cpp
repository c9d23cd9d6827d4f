#include "console/terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "console/keyboard.h"
#include "console/program_end.h"
#include "console/screen.h"
#include "testing/case_names.h"
#include "testing/screen_cells.h"

namespace {

// What the program does on the pseudo-terminal.
enum class Scenario {
    waitForKeys,      // draws "ready" and then shows every key code until Enter
    writeForEver,     // keeps writing to the screen without waiting for keys,
                      // sending it and looking for Ctrl-C every 1000 writes
    holdThenRelease,  // holds the ending signals, is sent SIGTERM, releases
    endNormally,      // draws and ends with status 0
    endWithBottomRow,  // draws down to the bottom row and ends with status 0
};

[[noreturn]] void runScenario(Scenario scenario) {
    // The same terminal whatever the tests were started from.
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("NO_COLOR");
    if (!startTerminal()) std::_Exit(90);
    resetScreen();
    setForeground(14);
    setBackground(1);
    writeText("ready");
    switch (scenario) {
        case Scenario::waitForKeys:
            for (;;) {
                const int key = readKey();
                if (key == 13) endProgram(0);
                writeText(" " + std::to_string(key));
            }
        case Scenario::writeForEver:
            for (int i = 0;; ++i) {
                moveCursor(1, 3);
                writeText(std::to_string(i));
                if (i % 1000 == 0) {
                    presentScreen();
                    checkForCtrlBreak();
                }
            }
        case Scenario::holdThenRelease:
            presentScreen();
            holdSignals();
            std::raise(SIGTERM);
            writeText(" still here");
            presentScreen();
            releaseSignals();
            writeText(" too late");
            presentScreen();
            std::_Exit(91);
        case Scenario::endNormally:
            moveCursor(50, 16);
            endProgram(0);
        case Scenario::endWithBottomRow:
            moveCursor(79, 25);
            writeText("z");
            moveCursor(50, 16);
            endProgram(0);
    }
    std::_Exit(92);
}

struct PtyRun {
    pid_t pid = -1;
    int master = -1;
    int slave = -1;  // kept open here, so no byte the program sent is lost at its end
    std::string output;
    int status = -1;  // exit status, 128 + signal when killed
};

void startRun(PtyRun& run, Scenario scenario, unsigned short rows = 25, unsigned short columns = 80) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ASSERT_EQ(::openpty(&run.master, &run.slave, nullptr, nullptr, &size), 0);
    run.pid = ::fork();
    ASSERT_GE(run.pid, 0);
    if (run.pid == 0) {
        ::setsid();
        ::ioctl(run.slave, TIOCSCTTY, 0);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(run.slave, fd);
        ::close(run.master);
        ::close(run.slave);
        runScenario(scenario);
    }
}

// Reads what the program sends until `text` has come, or until nothing has
// come for quietMs when text is empty.
bool readUntil(PtyRun& run, std::string_view text, int quietMs = 100) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.empty() || run.output.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd pfd{run.master, POLLIN, 0};
        if (::poll(&pfd, 1, text.empty() ? quietMs : 100) <= 0) {
            if (text.empty()) return true;
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(run.master, buffer, sizeof buffer);
        if (n <= 0) return false;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

void send(PtyRun& run, std::string_view bytes) {
    ASSERT_EQ(::write(run.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Waits for the program to end, then collects the rest of its output; a
// program still running after the deadline is killed and counts as a failure.
void finish(PtyRun& run) {
    int status = 0;
    for (int i = 0; i < 200 && run.pid > 0; ++i) {
        readUntil(run, "", 50);
        if (::waitpid(run.pid, &status, WNOHANG) == run.pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            run.pid = -1;
        }
    }
    if (run.pid > 0) {
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, &status, 0);
        run.pid = -1;
        ADD_FAILURE() << "the program did not end";
    }
    readUntil(run, "", 100);
}

class TerminalTest : public testing::Test {
protected:
    void TearDown() override {
        if (run.pid > 0) {
            ::kill(run.pid, SIGKILL);
            ::waitpid(run.pid, nullptr, 0);
        }
        if (run.master >= 0) ::close(run.master);
        if (run.slave >= 0) ::close(run.slave);
    }

    // The terminal's modes as the program left them.
    termios modesLeft() {
        termios modes{};
        EXPECT_EQ(::tcgetattr(run.master, &modes), 0);
        return modes;
    }

    PtyRun run;
};

// The modes given back and the cursor put where the prompt is to come: by
// default on row 2, under the "ready" of row 1.
bool endsWithRestore(const std::string& output, std::string_view move = "\x1b[2;1H") {
    const std::string restore = "\x1b[0m\x1b[?7h\x1b[?1036r" + std::string(move) + "\x1b[?25h";
    return std::string_view(output).ends_with(restore);
}

TEST_F(TerminalTest, KeysArriveAsDosCodes) {
    startRun(run, Scenario::waitForKeys);
    ASSERT_TRUE(readUntil(run, "ready"));
    // Raw while it runs: no echo, no line editing, Ctrl-C as a byte.
    const termios raw = modesLeft();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & ICRNL, 0u);

    send(run, "\x1b[5~");
    ASSERT_TRUE(readUntil(run, " 73"));
    EXPECT_LT(run.output.find(" 0"), run.output.find(" 73"));
    send(run, "\x7f");
    ASSERT_TRUE(readUntil(run, " 8"));
    // A lone ESC is the Escape key once the short wait is over.
    send(run, "\x1b");
    ASSERT_TRUE(readUntil(run, " 27"));
    // An unknown sequence leaves no trace; the key after it comes through.
    send(run, "\x1b[1;2Aq");
    ASSERT_TRUE(readUntil(run, " 113"));
    send(run, "\r");
    finish(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(endsWithRestore(run.output));
    EXPECT_NE(modesLeft().c_lflag & ECHO, 0u);
    EXPECT_EQ(run.output.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
}

TEST_F(TerminalTest, CtrlCAtAKeyWaitShowsCaretCAndEndsWith255) {
    startRun(run, Scenario::waitForKeys);
    ASSERT_TRUE(readUntil(run, "ready"));
    send(run, "\x03");
    finish(run);
    EXPECT_EQ(run.status, 255);
    // "^C" at the cursor in the colours in force, then the line ended.
    // The pen is already yellow: only the blue goes before "^C"; the line
    // end goes as a line feed, which the pty's ONLCR makes CR LF.
    EXPECT_NE(run.output.find("\x1b[44m^C\r\n"), std::string::npos);
    EXPECT_TRUE(endsWithRestore(run.output));
    const termios left = modesLeft();
    EXPECT_NE(left.c_lflag & ICANON, 0u);
    EXPECT_NE(left.c_lflag & ISIG, 0u);
}

TEST_F(TerminalTest, CtrlCIsNoticedWhileTheScreenIsWritten) {
    startRun(run, Scenario::writeForEver);
    ASSERT_TRUE(readUntil(run, "ready"));
    send(run, "\x03");
    finish(run);
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.output.find("^C"), std::string::npos);
    // "^C" follows the count on row 3; the prompt comes under it.
    EXPECT_TRUE(endsWithRestore(run.output, "\x1b[4;1H"));
}

struct SignalCase {
    const char* name;
    int signal;
};

class TerminalSignalTest : public TerminalTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(TerminalSignalTest, EndsWithTheTerminalRestored) {
    startRun(run, Scenario::waitForKeys);
    // The whole first frame, which ends by showing the cursor: a signal in
    // the middle of it would leave the prompt under the screen before.
    ASSERT_TRUE(readUntil(run, "\x1b[?25h"));
    ::kill(run.pid, GetParam().signal);
    finish(run);
    EXPECT_EQ(run.status, 128 + GetParam().signal);
    EXPECT_TRUE(endsWithRestore(run.output));
    EXPECT_NE(modesLeft().c_lflag & ECHO, 0u);
}

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignalTest,
                         testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Hup", SIGHUP},
                                         SignalCase{"Int", SIGINT}, SignalCase{"Quit", SIGQUIT}),
                         CaseName());

TEST_F(TerminalTest, AHeldSignalTakesEffectAtRelease) {
    startRun(run, Scenario::holdThenRelease);
    finish(run);
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_NE(run.output.find("still here"), std::string::npos);
    EXPECT_EQ(run.output.find("too late"), std::string::npos);
    EXPECT_TRUE(endsWithRestore(run.output));
}

TEST_F(TerminalTest, NormalEndLeavesTheScreenAndPutsThePromptBelowIt) {
    startRun(run, Scenario::endNormally);
    finish(run);
    EXPECT_EQ(run.status, 0);
    // The last frame is drawn, then only the restore follows: no clearing.
    const std::size_t frame = run.output.find("ready");
    ASSERT_NE(frame, std::string::npos);
    EXPECT_EQ(run.output.find("\x1b[2J", frame), std::string::npos);
    EXPECT_NE(run.output.find("\x1b[16;50H"), std::string::npos);
    EXPECT_TRUE(endsWithRestore(run.output));
}

// With the bottom row in use the prompt needs a line of its own: on a
// terminal of 25 rows a line end scrolls one row up, a taller one has room.
TEST_F(TerminalTest, ThePromptComesUnderABottomRowInUse) {
    startRun(run, Scenario::endWithBottomRow);
    finish(run);
    EXPECT_EQ(run.status, 0);
    // Output processing may turn the line feed into CR LF.
    EXPECT_TRUE(endsWithRestore(run.output, "\x1b[25;1H\r\n") ||
                endsWithRestore(run.output, "\x1b[25;1H\r\r\n"));
}

TEST_F(TerminalTest, ATallerTerminalHasRoomForThePromptUnderTheScreen) {
    startRun(run, Scenario::endWithBottomRow, 30, 90);
    finish(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(endsWithRestore(run.output, "\x1b[26;1H"));
}

TEST_F(TerminalTest, ASmallTerminalGetsANoticeAndAResizeRedraws) {
    startRun(run, Scenario::waitForKeys, 20, 70);
    // Broken between words, each line on a row of its own.
    ASSERT_TRUE(readUntil(run, "\x1b[1;1HMarlek needs a terminal of at least 80 columns and 25 rows; this one"
                               "\x1b[2;1His 70x20. Make it larger to go on, or press Ctrl-C to leave."));
    EXPECT_EQ(run.output.find("ready"), std::string::npos);
    // A key typed meanwhile is read and dropped: nobody saw what it would do.
    send(run, "x");
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    ASSERT_EQ(::ioctl(run.master, TIOCSWINSZ, &size), 0);  // the kernel sends SIGWINCH
    ASSERT_TRUE(readUntil(run, "ready"));
    send(run, "\r");
    finish(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find(" 120"), std::string::npos) << "the dropped key was acted on";
}

TEST(TerminalWithoutTtyTest, StartFailsWhenInputIsNotATerminal) {
    EXPECT_EXIT(
        {
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, STDIN_FILENO);
            std::_Exit(startTerminal() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TerminalWithoutTtyTest, CallsAreQuietNoOps) {
    EXPECT_FALSE(terminalActive());
    presentScreen();
    checkForCtrlBreak();
    pauseDisplay(10000);  // returns at once
    holdSignals();
    releaseSignals();
    EXPECT_FALSE(terminalActive());
}

}  // namespace

#include "console/line_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

// Sets an environment variable (nullopt: unsets it) for the life of the
// record, and puts back what was there.
struct EnvironmentSetting {
    std::string name;
    std::optional<std::string> before;
    EnvironmentSetting(const char* variable, std::optional<std::string> value) : name(variable) {
        if (const char* old = ::getenv(variable)) before = old;
        if (value)
            ::setenv(variable, value->c_str(), 1);
        else
            ::unsetenv(variable);
    }
    ~EnvironmentSetting() {
        if (before)
            ::setenv(name.c_str(), before->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

// A pseudo-terminal's far end, as a terminal on standard output would be.
struct Terminal {
    int master = -1;
    int fd = -1;
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            fd = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Terminal() {
        if (fd >= 0) ::close(fd);
        if (master >= 0) ::close(master);
    }
};

// The sequences of this machine's terminfo entries, as the report sends them.
TEST(LineColours, ComeFromTheTerminfoEntry) {
    struct Case {
        const char* term;
        bool forced;
        const char* cyan;
        const char* bold;
        const char* plain;
    } cases[] = {
        {"xterm-256color", false, "\x1b[36m", "\x1b[1m", "\x1b(B\x1b[m"},
        {"linux", false, "\x1b[36m", "\x1b[1m", "\x1b[m\x0f"},
        // No colours, so bold alone; unless colour is asked for whatever the
        // terminal says.
        {"vt100", false, "", "\x1b[1m", "\x1b[m\x0f"},
        {"vt100", true, "\x1b[36m", "\x1b[1m", "\x1b[m\x0f"},
        // dumb has neither, nor a way to turn them off.
        {"dumb", false, "", "", ""},
        {"dumb", true, "\x1b[36m", "\x1b[1m", "\x1b[0m"},
        // A name terminfo does not know, and no TERM: the common ANSI kind.
        {"no-such-terminal", false, "\x1b[36m", "\x1b[1m", "\x1b[0m"},
        {nullptr, false, "\x1b[36m", "\x1b[1m", "\x1b[0m"},
    };
    for (const Case& c : cases) {
        const std::string shown = std::string(c.term ? c.term : "(unset)") + (c.forced ? " forced" : "");
        const LineColours colours = lineColours(c.term, c.forced);
        EXPECT_EQ(colours.foreground[ansiCyan], c.cyan) << shown;
        EXPECT_EQ(colours.bold, c.bold) << shown;
        EXPECT_EQ(colours.plain, c.plain) << shown;
        // Green alongside cyan, from the same capability.
        EXPECT_EQ(colours.foreground[ansiGreen].empty(), colours.foreground[ansiCyan].empty()) << shown;
    }
}

// auto: a terminal, TERM set and not dumb, NO_COLOR unset or empty; always
// and never whatever these say.
TEST(LineColours, AreWantedOnATerminalThatTakesThem) {
    Terminal terminal;
    ASSERT_GE(terminal.fd, 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    struct Case {
        ColourChoice choice;
        bool toTerminal;
        std::optional<std::string> term;
        std::optional<std::string> noColor;
        bool wanted;
    } cases[] = {
        {ColourChoice::automatic, true, "xterm-256color", std::nullopt, true},
        {ColourChoice::automatic, true, "vt100", "", true},
        {ColourChoice::automatic, true, "xterm-256color", "1", false},
        {ColourChoice::automatic, true, "dumb", std::nullopt, false},
        {ColourChoice::automatic, true, "", std::nullopt, false},
        {ColourChoice::automatic, true, std::nullopt, std::nullopt, false},
        {ColourChoice::automatic, false, "xterm-256color", std::nullopt, false},
        {ColourChoice::always, false, std::nullopt, "1", true},
        {ColourChoice::never, true, "xterm-256color", std::nullopt, false},
    };
    for (const Case& c : cases) {
        EnvironmentSetting term("TERM", c.term);
        EnvironmentSetting noColor("NO_COLOR", c.noColor);
        const int fd = c.toTerminal ? terminal.fd : pipeEnds[1];
        const std::string shown = "TERM=" + c.term.value_or("(unset)") + " NO_COLOR=" + c.noColor.value_or("(unset)") +
                                  (c.toTerminal ? " terminal" : " pipe");
        EXPECT_EQ(colourWanted(c.choice, fd), c.wanted) << shown;
        EXPECT_EQ(coloursFor(c.choice, fd).plain.empty(), !c.wanted) << shown;
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// The terminal's width first, then COLUMNS when it is a positive number,
// then 80.
TEST(LineWidth, FromTheTerminalThenColumnsThen80) {
    Terminal terminal;
    ASSERT_GE(terminal.fd, 0);
    struct winsize size {};
    size.ws_col = 50;
    size.ws_row = 20;
    ASSERT_EQ(::ioctl(terminal.fd, TIOCSWINSZ, &size), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    struct Case {
        bool toTerminal;
        std::optional<std::string> columns;
        int width;
    } cases[] = {
        {true, std::nullopt, 50},
        {true, "120", 50},
        {false, "120", 120},
        {false, "1", 1},
        {false, std::nullopt, 80},
        {false, "", 80},
        {false, "0", 80},
        {false, "-40", 80},
        {false, "12x", 80},
        {false, "wide", 80},
        {false, "99999999999", 80},
    };
    for (const Case& c : cases) {
        EnvironmentSetting columns("COLUMNS", c.columns);
        EXPECT_EQ(lineWidth(c.toTerminal ? terminal.fd : pipeEnds[1]), c.width)
            << "COLUMNS=" << c.columns.value_or("(unset)") << (c.toTerminal ? " terminal" : " pipe");
    }
    // A terminal that says nothing of its width is no width.
    size.ws_col = 0;
    ASSERT_EQ(::ioctl(terminal.fd, TIOCSWINSZ, &size), 0);
    EnvironmentSetting columns("COLUMNS", "70");
    EXPECT_EQ(lineWidth(terminal.fd), 70);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

}  // namespace

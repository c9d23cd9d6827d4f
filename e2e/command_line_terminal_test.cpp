// The command line's output to a terminal: colour as terminfo gives it
// unless NO_COLOR or --color says otherwise, bars to the terminal's width; and the full-screen program's
// month total beside the report's row for the same log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"

namespace {

const char* const twoMonths =
    "SATNOV21 15 28 2026 1 30  1.2500000000E+01  3.0000000000E-01\r\n"
    "SUNDEC21 15 20 2026 0 45  1.2500000000E+01  3.0000000000E-01\r\n"
    "SUNDEC23 50 20 2026 0 7  9.9900000000E+00  5.0000000000E-02\r\n";

struct CommandOnTerminal : testing::Test {
    TempDir dir;
    Session s;
    void SetUp() override { writeFileBytes(dir.path + "/MARLEK.DAT", twoMonths); }
    testing::AssertionResult run(const std::string& command, std::vector<std::string> environment = {}) {
        SessionOptions options;
        options.program = "/bin/sh";
        options.arguments = {"-c", command, MARLEK_BINARY};
        options.environment = environment;
        testing::AssertionResult started = startSession(s, dir.path, options);
        if (!started) return started;
        return waitForExit(s);
    }
};

TEST_F(CommandOnTerminal, TheTableIsColouredUnlessNoColourIsSet) {
    ASSERT_TRUE(run("exec \"$0\" report"));
    EXPECT_EQ(exitStatus(s), 0);
    EXPECT_EQ(rowText(s, 1).substr(0, 29), "period   entries  time   cost");
    EXPECT_EQ(rowText(s, 3).substr(0, 29), "2026-12        2  0:52  10.77");
    EXPECT_TRUE(coloursAre(s, 1, 29, 1, colour::cyan, colour::terminalDefault));
    EXPECT_TRUE(coloursAre(s, 1, 29, 2, colour::terminalDefault, colour::terminalDefault));
    EXPECT_TRUE(cellAt(s, 1, 4).bold);
    EXPECT_FALSE(cellAt(s, 1, 3).bold);

    // NO_COLOR, and a TERM that takes no escape sequences: plain text.
    struct Plain {
        std::vector<std::string> environment;
        std::string term;
    } plainCases[] = {{{"NO_COLOR=1"}, "xterm-256color"}, {{}, "dumb"}, {{}, ""}};
    for (const Plain& c : plainCases) {
        Session plain;
        SessionOptions options;
        options.arguments = {"report"};
        options.environment = c.environment;
        options.term = c.term;
        ASSERT_TRUE(startSession(plain, dir.path, options));
        ASSERT_TRUE(waitForExit(plain));
        EXPECT_EQ(rowText(plain, 1).substr(0, 29), "period   entries  time   cost") << "TERM=" << c.term;
        EXPECT_TRUE(coloursAre(plain, 1, 29, 1, colour::terminalDefault, colour::terminalDefault)) << "TERM=" << c.term;
        EXPECT_FALSE(cellAt(plain, 1, 4).bold) << "TERM=" << c.term;
    }
}

// The colours are the terminal's own, from terminfo: a VT100 has none, so
// only the total is marked, in bold; the escape sequences for colour never
// reach it. --color=never on any terminal, and --color=always on one whose
// entry lacks colour, override what the terminal and NO_COLOR say.
TEST_F(CommandOnTerminal, TheColoursAreTheTerminalsAndTheColorOptionOverrides) {
    struct Case {
        const char* term;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int headingColour;
        bool totalBold;
    } cases[] = {
        {"vt100", {"report"}, {}, colour::terminalDefault, true},
        {"vt220", {"report"}, {}, colour::terminalDefault, true},
        {"xterm-256color", {"report", "--color=never"}, {}, colour::terminalDefault, false},
        {"xterm-256color", {"report", "--color", "--color=auto"}, {}, colour::cyan, true},
        {"xterm-256color", {"report", "--color"}, {"NO_COLOR=1"}, colour::cyan, true},
        {"vt100", {"report", "--color=always"}, {}, colour::cyan, true},
        {"dumb", {"report", "--col=always"}, {}, colour::cyan, true},
    };
    for (const Case& c : cases) {
        std::string shown = std::string("TERM=") + c.term;
        for (const std::string& a : c.arguments) shown += " " + a;
        Session report;
        SessionOptions options;
        options.arguments = c.arguments;
        options.environment = c.environment;
        options.term = c.term;
        ASSERT_TRUE(startSession(report, dir.path, options));
        ASSERT_TRUE(waitForExit(report));
        EXPECT_EQ(exitStatus(report), 0) << shown;
        EXPECT_EQ(rowText(report, 1).substr(0, 29), "period   entries  time   cost") << shown;
        EXPECT_TRUE(coloursAre(report, 1, 29, 1, c.headingColour, colour::terminalDefault)) << shown;
        EXPECT_EQ(cellAt(report, 1, 4).bold, c.totalBold) << shown;
        EXPECT_FALSE(cellAt(report, 1, 3).bold) << shown;
        // No colour sent at all where none is shown.
        if (c.headingColour == colour::terminalDefault) {
            EXPECT_EQ(report.output.find("\x1b[3"), std::string::npos) << shown;
        }
    }
}

// The terminal says it is 50 columns wide: the largest bar ends where the
// cost then ends the line, at column 50.
TEST_F(CommandOnTerminal, TheChartFillsTheTerminalsWidth) {
    ASSERT_TRUE(run("stty cols 50 && exec \"$0\" report --chart"));
    EXPECT_EQ(exitStatus(s), 0);
    EXPECT_EQ(textAt(s, 1, 1, 8), "2026-11 ");
    std::string bar;
    for (int i = 0; i < 36; ++i) bar += "\u2588";
    EXPECT_EQ(textAt(s, 9, 1, 36), bar);
    EXPECT_EQ(textAt(s, 45, 1, 6), " 19.20");
    EXPECT_EQ(textAt(s, 51, 1, 1), " ");
    EXPECT_TRUE(coloursAre(s, 9, 44, 1, colour::green, colour::terminalDefault));
    EXPECT_EQ(textAt(s, 1, 3, 13), "total   29.97");
}

// The terminal's width wins over COLUMNS; without a terminal, COLUMNS gives
// it, and else the chart is 80 columns wide.
TEST_F(CommandOnTerminal, TheChartTakesColumnsWhereNoTerminalSaysItsWidth) {
    ASSERT_TRUE(run("stty cols 50 && exec \"$0\" report --chart", {"COLUMNS=70"}));
    EXPECT_EQ(textAt(s, 45, 1, 6), " 19.20");
    struct Case {
        std::vector<std::string> environment;
        std::size_t width;  // of the longest line, the largest bar's
    } cases[] = {{{"COLUMNS=50"}, 50}, {{"COLUMNS=120"}, 120}, {{"COLUMNS=wide"}, 80}, {{}, 80}};
    for (const Case& c : cases) {
        std::vector<std::string> environment = c.environment;
        environment.push_back("LANG=C");
        CommandResult chart = runMarlek(dir.path, {"report", "--chart"}, environment);
        EXPECT_EQ(chart.status, 0);
        const std::string first = chart.out.substr(0, chart.out.find('\n'));
        EXPECT_EQ(first.size(), c.width) << first;
        EXPECT_EQ(first.substr(first.size() - 6), " 19.20") << first;
    }
}

// The month's row of the report is the total the main screen shows for it.
TEST_F(CommandOnTerminal, TheMonthsRowIsTheMainScreensTotal) {
    SessionOptions options;
    options.fakeTime = "@2026-12-24 06:00:00";
    ASSERT_TRUE(startSession(s, dir.path, options));
    std::string shown = textAt(s, 51, 18, 8);
    sendKeys(s, key::enter);
    ASSERT_TRUE(waitForExit(s));
    CommandResult report = runMarlek(dir.path, {"report", "--from", "2026-12-01"});
    ASSERT_EQ(report.status, 0);
    std::string row = report.out.substr(report.out.find("2026-12"));
    row = row.substr(0, row.find('\n'));
    EXPECT_EQ(shown, "$  10.77");
    EXPECT_EQ(row.substr(row.rfind(' ') + 1), "10.77");
}

}  // namespace

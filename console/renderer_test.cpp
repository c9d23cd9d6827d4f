#include "console/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/code_page.h"

namespace {

// A small terminal that understands exactly the subset the renderer may
// send; anything else fails the test. It checks what the bytes do, so the
// renderer is free in how it gets there.
struct MiniTerminal {
    Screen cells;  // what it shows, in DOS colours
    int row = 1;
    int column = 1;
    bool pendingWrap = false;
    bool autowrap = true;
    bool cursorShown = true;
    bool bold = false;
    int ansiFg = 7;
    bool brightFg = false;
    int ansiBg = 0;
    int scrolls = 0;
};

int dosFromAnsi(int ansi) {
    for (int dos = 0; dos < 8; ++dos) {
        if (ansiColour(dos) == ansi) return dos;
    }
    return -1;
}

void applySgr(MiniTerminal& t, const std::string& params) {
    std::size_t start = 0;
    while (start <= params.size()) {
        std::size_t end = params.find(';', start);
        if (end == std::string::npos) end = params.size();
        const int p = end == start ? 0 : std::stoi(params.substr(start, end - start));
        if (p == 0) {
            t.bold = false;
            t.brightFg = false;
            t.ansiFg = -1;  // the terminal's own colours: the renderer must set them
            t.ansiBg = -1;
        } else if (p == 1) {
            t.bold = true;
        } else if (p >= 30 && p <= 37) {
            t.ansiFg = p - 30;
            t.brightFg = false;
        } else if (p >= 90 && p <= 97) {
            t.ansiFg = p - 90;
            t.brightFg = true;
        } else if (p >= 40 && p <= 47) {
            t.ansiBg = p - 40;
        } else {
            ADD_FAILURE() << "SGR " << p << " is outside the subset";
        }
        start = end + 1;
    }
}

// Decodes the UTF-8 character at the front of bytes to its code page code.
int takeCharacter(std::string_view& bytes) {
    for (int code = 255; code >= 0; --code) {
        const std::string_view form = cp437Utf8(static_cast<std::uint8_t>(code));
        if (bytes.substr(0, form.size()) == form) {
            bytes.remove_prefix(form.size());
            return code == 0 ? ' ' : code;
        }
    }
    ADD_FAILURE() << "not a code page 437 character: " << static_cast<int>(bytes[0]);
    bytes.remove_prefix(1);
    return '?';
}

void putCharacter(MiniTerminal& t, int code) {
    if (t.pendingWrap) {
        t.pendingWrap = false;
        t.column = 1;
        if (t.row == screenRows) {
            ++t.scrolls;
        } else {
            ++t.row;
        }
    }
    Cell& cell = t.cells.cells[t.row - 1][t.column - 1];
    cell.ch = static_cast<std::uint8_t>(code);
    EXPECT_GE(t.ansiFg, 0) << "a character drawn in the terminal's own colours";
    EXPECT_GE(t.ansiBg, 0) << "a character drawn in the terminal's own colours";
    const bool bright = t.brightFg || t.bold;
    cell.fg = static_cast<std::uint8_t>(dosFromAnsi(t.ansiFg < 0 ? 7 : t.ansiFg) | (bright ? 8 : 0));
    cell.bg = static_cast<std::uint8_t>(dosFromAnsi(t.ansiBg < 0 ? 0 : t.ansiBg));
    if (t.column < screenColumns) {
        ++t.column;
    } else if (t.autowrap) {
        t.pendingWrap = true;
    }
}

void feed(MiniTerminal& t, std::string_view bytes) {
    while (!bytes.empty()) {
        if (bytes[0] != '\x1b') {
            ASSERT_GE(static_cast<unsigned char>(bytes[0]), 0x20u) << "a control byte";
            putCharacter(t, takeCharacter(bytes));
            continue;
        }
        ASSERT_GE(bytes.size(), 3u);
        ASSERT_EQ(bytes[1], '[');
        std::size_t end = 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
        ASSERT_LT(end, bytes.size());
        const std::string params(bytes.substr(2, end - 2));
        const char final = bytes[end];
        bytes.remove_prefix(end + 1);
        t.pendingWrap = false;
        if (final == 'm') {
            applySgr(t, params);
        } else if (final == 'H') {
            const std::size_t semi = params.find(';');
            t.row = params.empty() ? 1 : std::stoi(params.substr(0, semi));
            t.column = semi == std::string::npos ? 1 : std::stoi(params.substr(semi + 1));
            EXPECT_TRUE(t.row >= 1 && t.row <= screenRows && t.column >= 1 && t.column <= screenColumns);
        } else if (final == 'J' && params == "2") {
            for (auto& r : t.cells.cells) r.fill(Cell{'.', 0, 0});
        } else if (params == "?7" && (final == 'l' || final == 'h')) {
            t.autowrap = final == 'h';
        } else if (params == "?25" && (final == 'l' || final == 'h')) {
            t.cursorShown = final == 'h';
        } else {
            ADD_FAILURE() << "sequence outside the subset: " << params << final;
        }
    }
}

void expectShows(const MiniTerminal& t, const Screen& wanted) {
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& got = t.cells.cells[row - 1][column - 1];
            const Cell& want = wanted.cells[row - 1][column - 1];
            const int wantCh = want.ch == 0 ? ' ' : want.ch;
            ASSERT_TRUE(got.ch == wantCh && got.fg == want.fg && got.bg == want.bg)
                << "cell " << column << "," << row << ": " << int(got.ch) << "/" << int(got.fg) << "/"
                << int(got.bg) << " wanted " << wantCh << "/" << int(want.fg) << "/" << int(want.bg);
        }
    }
    EXPECT_EQ(t.scrolls, 0);
    EXPECT_TRUE(t.cursorShown);
    EXPECT_TRUE(t.autowrap);
    EXPECT_EQ(t.row, wanted.row);
    EXPECT_EQ(t.column, wanted.column);
}

Screen randomScreen(std::mt19937& random, int changes, Screen screen) {
    std::uniform_int_distribution<int> column(1, screenColumns), row(1, screenRows), byte(0, 255);
    std::uniform_int_distribution<int> fg(0, 15), bg(0, 7);
    for (int i = 0; i < changes; ++i) {
        Cell& cell = screen.cells[row(random) - 1][column(random) - 1];
        cell.ch = static_cast<std::uint8_t>(byte(random));
        cell.fg = static_cast<std::uint8_t>(fg(random));
        cell.bg = static_cast<std::uint8_t>(bg(random));
    }
    screen.cells[screenRows - 1][screenColumns - 1].ch = static_cast<std::uint8_t>(byte(random));
    screen.column = column(random);
    screen.row = row(random);
    return screen;
}

// From any picture to any other, in either colour scheme, the bytes leave
// exactly the wanted cells and cursor on the terminal.
TEST(RendererTest, DiffsBringTheTerminalToTheWantedPicture) {
    std::mt19937 random(77);
    for (bool bold : {false, true}) {
        MiniTerminal terminal;
        Screen shown;
        RenderOptions options;
        options.boldForBright = bold;
        options.fullRedraw = true;
        for (int frame = 0; frame < 60; ++frame) {
            const int changes = frame % 10 == 0 ? 2000 : frame % 3 == 0 ? 40 : 3;
            const Screen wanted = randomScreen(random, changes, shown);
            feed(terminal, renderDiff(shown, wanted, options));
            expectShows(terminal, wanted);
            shown = wanted;
            options.fullRedraw = false;
        }
    }
}

class RendererBytesTest : public testing::Test {
protected:
    Screen before;
    Screen after;
    RenderOptions options;
};

TEST_F(RendererBytesTest, NothingChangedSendsNothing) {
    before.column = after.column = 50;
    before.row = after.row = 16;
    EXPECT_EQ(renderDiff(before, after, options), "");
}

TEST_F(RendererBytesTest, CursorMoveAloneSendsOnlyThePosition) {
    after.column = 50;
    after.row = 16;
    EXPECT_EQ(renderDiff(before, after, options), "\x1b[16;50H");
}

TEST_F(RendererBytesTest, OneTypedDigitSendsOneCell) {
    before.column = 50;
    before.row = 16;
    after = before;
    after.cells[15][47] = Cell{'7', 10, 0};
    EXPECT_EQ(renderDiff(before, after, options), "\x1b[?25l\x1b[16;48H\x1b[0;92;40m7\x1b[16;50H\x1b[?25h");
}

TEST_F(RendererBytesTest, NearbyChangesShareOneCursorMove) {
    after.cells[0][0] = Cell{'a', 7, 0};
    after.cells[0][3] = Cell{'b', 7, 0};
    after.cells[0][40] = Cell{'c', 7, 0};
    EXPECT_EQ(renderDiff(before, after, options),
              "\x1b[?25l\x1b[1;1H\x1b[0;37;40ma  b\x1b[1;41Hc\x1b[1;1H\x1b[?25h");
}

TEST_F(RendererBytesTest, BottomRightCellGoesWithAutowrapOff) {
    after.cells[24][79] = Cell{0xdb, 7, 0};
    after.column = 1;
    after.row = 1;
    EXPECT_EQ(renderDiff(before, after, options),
              "\x1b[?25l\x1b[25;80H\x1b[0;37;40m\x1b[?7l\u2588\x1b[?7h\x1b[1;1H\x1b[?25h");
}

TEST_F(RendererBytesTest, ColoursMapFromDosToAnsi) {
    struct Case {
        int fg;
        int bg;
        bool bold;
        const char* sgr;
    };
    const Case cases[] = {
        {1, 4, false, "\x1b[0;34;41m"},   {4, 1, false, "\x1b[0;31;44m"},
        {6, 3, false, "\x1b[0;33;46m"},   {3, 6, false, "\x1b[0;36;43m"},
        {14, 0, false, "\x1b[0;93;40m"},  {9, 0, false, "\x1b[0;94;40m"},
        {8, 7, false, "\x1b[0;90;47m"},   {15, 5, false, "\x1b[0;97;45m"},
        {14, 0, true, "\x1b[0;1;33;40m"}, {2, 0, true, "\x1b[0;32;40m"},
    };
    for (const Case& c : cases) {
        after.cells[0][0] = Cell{'x', static_cast<std::uint8_t>(c.fg), static_cast<std::uint8_t>(c.bg)};
        options.boldForBright = c.bold;
        const std::string bytes = renderDiff(before, after, options);
        EXPECT_NE(bytes.find(std::string(c.sgr) + "x"), std::string::npos) << c.fg << "/" << c.bg;
    }
}

TEST_F(RendererBytesTest, BoldIsResetWhenABrightColourGivesWayToADimOne) {
    options.boldForBright = true;
    after.cells[0][0] = Cell{'a', 14, 0};
    after.cells[0][1] = Cell{'b', 6, 0};
    after.cells[0][2] = Cell{'c', 12, 0};
    EXPECT_EQ(renderDiff(before, after, options),
              "\x1b[?25l\x1b[1;1H\x1b[0;1;33;40ma\x1b[0;33;40mb\x1b[1;31mc\x1b[1;1H\x1b[?25h");
}

TEST_F(RendererBytesTest, FullRedrawClearsAndSendsEveryCell) {
    options.fullRedraw = true;
    const std::string bytes = renderDiff(before, after, options);
    const std::string start = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    EXPECT_EQ(bytes.substr(0, start.size()), start);
    // 2000 blanks, each row begun with its own cursor move.
    std::size_t spaces = 0;
    for (char c : bytes) spaces += c == ' ' ? 1 : 0;
    EXPECT_EQ(spaces, 2000u);
    EXPECT_NE(bytes.find("\x1b[25;1H"), std::string::npos);
}

TEST(PromptRowTest, IsUnderTheLowestRowShowingAnything) {
    Screen screen;
    EXPECT_EQ(promptRow(screen), 1);
    screen.cells[0][5].ch = 'x';
    EXPECT_EQ(promptRow(screen), 2);
    // A coloured blank shows as much as a character; a blank on black not.
    screen.cells[21][79] = Cell{' ', 7, 1};
    screen.cells[22][0] = Cell{' ', 15, 0};
    EXPECT_EQ(promptRow(screen), 23);
    screen.cells[24][0].ch = '-';
    EXPECT_EQ(promptRow(screen), 26);
}

TEST(TerminalColoursTest, EightColourTerminalsShowBrightAsBold) {
    struct Case {
        const char* term;
        bool bold;
    };
    const Case cases[] = {
        {"linux", true},           {"linux-16color", false}, {"vt100", true},
        {"vt220", true},           {"ansi", true},           {"screen", true},
        {"screen-256color", false}, {"tmux-256color", false}, {"tmux", false},
        {"xterm", false},          {"xterm-256color", false}, {"xterm-color", true},
        {"rxvt-unicode", false},   {"", true},               {"dumb", true},
    };
    for (const Case& c : cases) EXPECT_EQ(boldForBrightTerminal(c.term), c.bold) << c.term;
}

}  // namespace

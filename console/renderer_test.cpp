/*
 * Tests the renderer from two sides. A seeded random run of pictures goes through renderFrame into
 * a small terminal emulator, whose cells, cursor and modes must then match the wanted screen,
 * while the fixture tests compare exact bytes for small single changes. feed splits the bytes into
 * characters and sequences and hands them to putCharacter, moveBy and applySgr, which all change
 * one MiniTerminal; expectShows then compares it with the wanted screen, forgiving what cannot be
 * seen. Emulator and TerminalPicture must live through a whole run together, because the bytes of
 * one frame are right only on top of the state the last one left.
 */
#include "console/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/code_page.h"
#include "testing/render_diff.h"

namespace {

// A small terminal that understands exactly the subset the renderer may
// send; anything else fails the test. It checks what the bytes do, so the
// renderer is free in how it gets there.
struct MiniTerminal {
    Screen cells;  // what it shows, in DOS colours
    int row = 1;
    int column = 1;
    // Set when the last column is written with autowrap on: the cursor stays there, and only the
    // next character moves it to the following row.
    bool pendingWrap = false;
    bool autowrap = true;
    bool cursorShown = true;
    bool bold = false;
    // An ANSI index from 0 to 7, or -1 after a reset until a colour is sent again; ansiBg works
    // the same way.
    int ansiFg = 7;
    bool brightFg = false;
    int ansiBg = 0;
    bool reverse = false;
    bool lineDrawing = false;  // G0 is the line-drawing set
    bool colourless = false;   // no colour expected: the terminal's own colours are fine
    // Set by the first colour parameter and not cleared again, so one look after the last frame
    // covers the whole run.
    bool colourSent = false;
    // Counts wraps past the bottom row. The cells are not moved up, since a count above zero
    // already fails expectShows.
    int scrolls = 0;
    std::string sent;  // every byte fed, for the no-byte-above-127 checks
};

// Inverts ansiColour by trying the eight DOS colours. The mapping is one to one, so there is a
// single match: ANSI 1 gives DOS 4, because ansiColour(4) is 1.
int dosFromAnsi(int ansi) {
    for (int dos = 0; dos < 8; ++dos) {
        if (ansiColour(dos) == ansi) return dos;
    }
    return -1;
}

// Applies the parameters from left to right, so in "0;1;33;40" the reset comes first and does not
// undo the bold and the colours after it.
void applySgr(MiniTerminal& t, const std::string& params) {
    std::size_t start = 0;
    // With <= an empty list still gets one pass and counts as 0, a reset. After the last parameter
    // start is size + 1, which ends the loop.
    while (start <= params.size()) {
        std::size_t end = params.find(';', start);
        if (end == std::string::npos) end = params.size();
        const int p = end == start ? 0 : std::stoi(params.substr(start, end - start));
        if (p == 0) {
            t.bold = false;
            t.reverse = false;
            t.brightFg = false;
            t.ansiFg = -1;  // the terminal's own colours: the renderer must set them
            t.ansiBg = -1;
        } else if (p == 1) {
            t.bold = true;
        } else if (p == 7) {
            t.reverse = true;
        } else if (p >= 30 && p <= 37) {
            t.colourSent = true;
            t.ansiFg = p - 30;
            // 30 to 37 take back the brightness of an earlier 90 to 97 but leave bold alone, so on
            // an 8-colour terminal a colour stays bright until a reset.
            t.brightFg = false;
        } else if (p >= 90 && p <= 97) {
            t.colourSent = true;
            t.ansiFg = p - 90;
            t.brightFg = true;
        } else if (p >= 40 && p <= 47) {
            t.colourSent = true;
            t.ansiBg = p - 40;
        } else {
            ADD_FAILURE() << "SGR " << p << " is outside the subset";
        }
        start = end + 1;
    }
}

// The code page code a line-drawing letter shows: its single-line piece.
int lineDrawingCode(char letter) {
    // The two lists run in parallel: q is second among the letters and so gives 196. A piece added
    // to one must be added at the same place in the other.
    constexpr std::string_view letters = "xqlkmjtuwvna";
    constexpr int codes[] = {179, 196, 218, 191, 192, 217, 195, 180, 194, 193, 197, 176};
    const std::size_t at = letters.find(letter);
    return at == std::string_view::npos ? -1 : codes[at];
}

// Decodes the UTF-8 character at the front of bytes to its code page code.
int takeCharacter(std::string_view& bytes) {
    // Counts down, so where several codes share one UTF-8 form the highest is returned, and code 0
    // is tried last.
    for (int code = 255; code >= 0; --code) {
        const std::string_view form = cp437Utf8(static_cast<std::uint8_t>(code));
        if (bytes.substr(0, form.size()) == form) {
            bytes.remove_prefix(form.size());
            return code == 0 ? ' ' : code;
        }
    }
    ADD_FAILURE() << "not a code page 437 character: " << static_cast<int>(bytes[0]);
    // One byte goes even when nothing matched, or the loop in feed would never end.
    bytes.remove_prefix(1);
    return '?';
}

// Carries out a wrap left over from the last column before it draws: after column 80 of row 3 the
// next character lands in column 1 of row 4.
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
    t.cells.marks[t.row - 1][t.column - 1] =
        static_cast<std::uint8_t>((t.bold ? markBold : 0) | (t.reverse ? markReverse : 0));
    // A reset leaves both colours at -1, so a character drawn before foreground and background
    // have both been sent fails here. Without colour that is the normal state, and 7 on 0 stands
    // in below.
    if (!t.colourless) {
        EXPECT_GE(t.ansiFg, 0) << "a character drawn in the terminal's own colours";
        EXPECT_GE(t.ansiBg, 0) << "a character drawn in the terminal's own colours";
    }
    // Bold and 90 to 97 both become bit 8 of the DOS colour, so one comparison serves both kinds
    // of terminal: "1;33" and "93" each give 6 | 8 = 14.
    const bool bright = t.brightFg || t.bold;
    cell.fg = static_cast<std::uint8_t>(dosFromAnsi(t.ansiFg < 0 ? 7 : t.ansiFg) | (bright ? 8 : 0));
    cell.bg = static_cast<std::uint8_t>(dosFromAnsi(t.ansiBg < 0 ? 0 : t.ansiBg));
    // With autowrap off the cursor stays in the last column and no wrap is pending, which is how
    // the bottom-right cell can be drawn without a scroll.
    if (t.column < screenColumns) {
        ++t.column;
    } else if (t.autowrap) {
        t.pendingWrap = true;
    }
}

// A count left out means 1, the short form the renderer uses for a single step, as in "\x1b[C".
int parameter(const std::string& params) { return params.empty() ? 1 : std::stoi(params); }

void moveBy(MiniTerminal& t, int rows, int columns) {
    // A real terminal would stop at the edge and hide a wrong distance, so a step off the screen
    // is reported as a failure here.
    t.row += rows;
    t.column += columns;
    EXPECT_TRUE(t.row >= 1 && t.row <= screenRows && t.column >= 1 && t.column <= screenColumns)
        << "a relative move off the screen";
}

// utf8: characters come as UTF-8; otherwise every byte is ASCII, and the
// line-drawing set draws its letters as single-line box pieces.
void feed(MiniTerminal& t, std::string_view bytes, bool utf8 = true) {
    // Kept before parsing, so the record is whole even when an ASSERT below gives up. Such an
    // ASSERT leaves only feed; the caller still goes on to compare the screen.
    t.sent += bytes;
    while (!bytes.empty()) {
        const char first = bytes[0];
        if (first == '\b' || first == '\r' || first == '\n') {
            bytes.remove_prefix(1);
            // Terminals differ on where the cursor stands once the last column is written, so a
            // step relative to it has no sure result.
            ASSERT_FALSE(t.pendingWrap) << "a control byte after the last column";
            if (first == '\b') moveBy(t, 0, -1);
            if (first == '\r') t.column = 1;
            // A line feed keeps the column here, as on a line without ONLCR, so frames fed to this
            // terminal must be rendered with lineFeedReturns off.
            if (first == '\n') {
                ASSERT_LT(t.row, screenRows) << "a line end that scrolls";
                ++t.row;
            }
            continue;
        }
        if (first != '\x1b') {
            ASSERT_GE(static_cast<unsigned char>(first), 0x20u) << "a control byte";
            if (utf8) {
                putCharacter(t, takeCharacter(bytes));
                continue;
            }
            ASSERT_LT(static_cast<unsigned char>(first), 0x7fu) << "a byte above 127";
            bytes.remove_prefix(1);
            int code = static_cast<unsigned char>(first);
            if (t.lineDrawing) {
                code = lineDrawingCode(first);
                EXPECT_GE(code, 0) << "not a line-drawing letter: " << first;
            }
            putCharacter(t, code);
            continue;
        }
        // The shortest sequences, such as "\x1b[H" and "\x1b(B", have three bytes, so this check
        // covers the reads of bytes[1] and bytes[2].
        ASSERT_GE(bytes.size(), 3u);
        if (bytes[1] == '(') {
            ASSERT_TRUE(bytes[2] == '0' || bytes[2] == 'B');
            t.lineDrawing = bytes[2] == '0';
            bytes.remove_prefix(3);
            continue;
        }
        ASSERT_EQ(bytes[1], '[');
        // The search for the final byte starts behind the '[', which itself lies in the range of
        // final bytes. "\x1b[16;50H" gives the parameters "16;50" and the final byte H.
        std::size_t end = 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
        // Fails on a sequence cut short at the end of the bytes: a frame must hold its sequences
        // whole.
        ASSERT_LT(end, bytes.size());
        const std::string params(bytes.substr(2, end - 2));
        // Read before the prefix is removed, because end counts from the old front of bytes.
        const char final = bytes[end];
        bytes.remove_prefix(end + 1);
        // After the last column only H may place the cursor, as it does not depend on where the
        // cursor was. m, h and l do not move it and are let through.
        if (final != 'm' && final != 'h' && final != 'l') {
            ASSERT_TRUE(!t.pendingWrap || final == 'H') << "a relative move after the last column";
        }
        if (final != 'm') t.pendingWrap = false;
        if (final == 'm') {
            applySgr(t, params);
        } else if (final == 'H') {
            // Takes the short forms too: no parameters mean 1,1, "5" means row 5 and column 1, and
            // "16;50" gives both.
            const std::size_t semi = params.find(';');
            t.row = semi == 0 || params.empty() ? 1 : std::stoi(params.substr(0, semi));
            t.column = semi == std::string::npos ? 1 : std::stoi(params.substr(semi + 1));
            EXPECT_TRUE(t.row >= 1 && t.row <= screenRows && t.column >= 1 && t.column <= screenColumns);
        } else if (final == 'A' || final == 'B') {
            moveBy(t, final == 'A' ? -parameter(params) : parameter(params), 0);
        } else if (final == 'C' || final == 'D') {
            moveBy(t, 0, final == 'D' ? -parameter(params) : parameter(params));
        } else if (final == 'G') {
            t.column = parameter(params);
        } else if (final == 'J' && params == "2") {
            // Erased cells are in the terminal's own colours: a '.' here, so
            // that a colour picture must send them again; without colour a
            // plain blank, which is what the picture wants.
            for (auto& r : t.cells.cells) r.fill(Cell{static_cast<std::uint8_t>(t.colourless ? ' ' : '.'), 0, 0});
            for (auto& r : t.cells.marks) r.fill(markNone);
        } else if (params == "?7" && (final == 'l' || final == 'h')) {
            t.autowrap = final == 'h';
        } else if (params == "?25" && (final == 'l' || final == 'h')) {
            t.cursorShown = final == 'h';
        } else {
            ADD_FAILURE() << "sequence outside the subset: " << params << final;
        }
    }
}

// What a cell looks like: a blank's foreground cannot be seen.
bool looksAlike(const Cell& got, std::uint8_t gotMark, const Cell& want, std::uint8_t wantMark,
                const RenderOptions& options) {
    int wantCh = want.ch == 0 ? ' ' : want.ch;
    if (options.characterSet != CharacterSet::utf8) {
        const char letter = cp437LineDrawing(want.ch);
        wantCh = options.characterSet == CharacterSet::lineDrawing && letter != 0
                     ? lineDrawingCode(letter)
                     : static_cast<unsigned char>(cp437AsciiStandIn(want.ch));
    }
    if (got.ch != wantCh) return false;
    if (options.noColor) {
        // Reverse video shows on a blank too, so it must match everywhere; boldness matters only
        // where there is a character.
        if (((gotMark ^ wantMark) & markReverse) != 0) return false;
        return wantCh == ' ' || gotMark == wantMark;
    }
    if (got.bg != want.bg) return false;
    return wantCh == ' ' || got.fg == want.fg;
}

void expectShows(const MiniTerminal& t, const Screen& wanted, const RenderOptions& options = {}) {
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& got = t.cells.cells[row - 1][column - 1];
            const Cell& want = wanted.cells[row - 1][column - 1];
            // ASSERT stops at the first wrong cell, so a broken frame gives one message instead of
            // up to 2000. The int casts make the codes print as numbers rather than characters.
            ASSERT_TRUE(looksAlike(got, t.cells.marks[row - 1][column - 1], want,
                                   wanted.marks[row - 1][column - 1], options))
                << "cell " << column << "," << row << ": " << int(got.ch) << "/" << int(got.fg) << "/"
                << int(got.bg) << " wanted " << int(want.ch) << "/" << int(want.fg) << "/" << int(want.bg);
        }
    }
    // The count runs over the terminal's whole life, so one scroll also fails the frames that
    // follow it.
    EXPECT_EQ(t.scrolls, 0);
    EXPECT_TRUE(t.cursorShown);
    EXPECT_TRUE(t.autowrap);
    EXPECT_FALSE(t.lineDrawing) << "a frame ends with the line-drawing set shifted out";
    EXPECT_EQ(t.row, wanted.row);
    EXPECT_EQ(t.column, wanted.column);
}

// Changes in runs along a row, in a few colours and marks, as screens have
// them, so that runs of one pen and short gaps between changes come up.
Screen randomScreen(std::mt19937& random, int changes, Screen screen) {
    std::uniform_int_distribution<int> column(1, screenColumns), row(1, screenRows), byte(0, 255);
    std::uniform_int_distribution<int> fg(0, 15), bg(0, 7), mark(0, 3), run(1, 12), few(0, 3);
    // i counts cells, not runs: the inner loop advances it and cuts a run at the end of the row or
    // when the changes are used up. Each run fills at least one cell, so the loop ends. Runs may
    // overlap, so fewer cells than changes may end up different.
    for (int i = 0; i < changes;) {
        const int r = row(random) - 1;
        int c = column(random) - 1;
        // One run in four draws a random value and the others take the usual one, 14 on 1 without
        // marks, so neighbouring runs often need no new pen.
        const auto f = static_cast<std::uint8_t>(few(random) == 0 ? fg(random) : 14);
        const auto b = static_cast<std::uint8_t>(few(random) == 0 ? bg(random) : 1);
        const auto m = static_cast<std::uint8_t>(few(random) == 0 ? mark(random) : markNone);
        for (int n = run(random); n > 0 && c < screenColumns && i < changes; --n, ++c, ++i) {
            Cell& cell = screen.cells[r][c];
            cell.ch = static_cast<std::uint8_t>(few(random) == 0 ? ' ' : byte(random));
            cell.fg = f;
            cell.bg = b;
            screen.marks[r][c] = m;
        }
    }
    // Drawn anew for each screen, outside the count, so that the cell needing autowrap off changes
    // in almost every frame.
    screen.cells[screenRows - 1][screenColumns - 1].ch = static_cast<std::uint8_t>(byte(random));
    screen.column = column(random);
    screen.row = row(random);
    return screen;
}

// From any picture to any other, in every way of showing them, the bytes
// leave cells that look exactly as wanted and the cursor where wanted; the
// renderer's own record of the terminal (pen, cursor, character set) stays
// true from frame to frame.
TEST(RendererTest, FramesBringTheTerminalToTheWantedPicture) {
    struct Way {
        const char* name;
        bool boldForBright;
        bool noColor;
        CharacterSet characterSet;
    };
    const Way ways[] = {
        {"UTF-8, 16 colours", false, false, CharacterSet::utf8},
        {"UTF-8, 8 colours", true, false, CharacterSet::utf8},
        {"no colour", false, true, CharacterSet::utf8},
        {"line drawing", false, false, CharacterSet::lineDrawing},
        {"ASCII", true, false, CharacterSet::ascii},
    };
    // The fixed seed repeats the same pictures from run to run with the same standard library. All
    // the ways share the generator, so a way added in front changes the pictures of those after
    // it.
    std::mt19937 random(77);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        MiniTerminal terminal;
        terminal.colourless = way.noColor;
        // Starts with known false, so the first frame clears the terminal and there is no need to
        // match what the emulator begins with.
        TerminalPicture picture;
        Screen shown;
        RenderOptions options;
        options.boldForBright = way.boldForBright;
        options.noColor = way.noColor;
        options.characterSet = way.characterSet;
        for (int frame = 0; frame < 80; ++frame) {
            // Frames 0, 10, 20 and so on change up to 2000 cells, other multiples of 3 up to 40,
            // and the rest 3. With the corner cell the last kind normally stays within the eight
            // cells the renderer draws without hiding the cursor.
            const int changes = frame % 10 == 0 ? 2000 : frame % 3 == 0 ? 40 : 3;
            const Screen wanted = randomScreen(random, changes, shown);
            // Now and then the terminal's contents are lost (a resize).
            if (frame % 25 == 24) picture.known = false;
            std::string bytes;
            renderFrame(picture, wanted, options, bytes);
            feed(terminal, bytes, way.characterSet == CharacterSet::utf8);
            expectShows(terminal, wanted, options);
            shown = wanted;
        }
        EXPECT_EQ(terminal.colourSent, !way.noColor);
        if (way.characterSet != CharacterSet::utf8) {
            for (char c : terminal.sent) ASSERT_LT(static_cast<unsigned char>(c), 0x80u);
        }
    }
}

// Both screens start out alike, so a test sets only what differs. The pen is unknown in the exact
// strings that go through renderDiff, which is why their first colour sequence begins with 0.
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
    // The absolute move takes 8 bytes; 15 rows down and 49 columns right would take 5 each.
    EXPECT_EQ(renderDiff(before, after, options), "\x1b[16;50H");
}

TEST_F(RendererBytesTest, OneTypedDigitSendsOneCell) {
    before.column = 50;
    before.row = 16;
    after = before;
    // Index 47 is column 48, two to the left of the cursor. The closing step is a cursor move
    // although a blank would be shorter, since renderFrame does not let cells stand in for its
    // last move.
    after.cells[15][47] = Cell{'7', 10, 0};
    // Two cells back, the colours (unknown here), the digit, one cell on; no
    // cursor hiding around so small a change.
    EXPECT_EQ(renderDiff(before, after, options), "\b\b\x1b[0;92;40m7\x1b[C");
}

TEST_F(RendererBytesTest, NearbyChangesShareOneCursorMove) {
    after.cells[0][0] = Cell{'a', 7, 0};
    after.cells[0][3] = Cell{'b', 7, 0};
    after.cells[0][40] = Cell{'c', 7, 0};
    // Between a and b the two blanks are sent again, 2 bytes against 4 for "\x1b[2C". The 36
    // columns before c are more than the longest gap sent as cells, so a cursor move goes there.
    EXPECT_EQ(renderDiff(before, after, options),
              "\x1b[0;37;40ma  b\x1b[36Cc\r");
}

TEST_F(RendererBytesTest, BottomRightCellGoesWithAutowrapOff) {
    after.cells[24][79] = Cell{0xdb, 7, 0};
    after.column = 1;
    after.row = 1;
    // After the last column the renderer counts the cursor as unknown, so the way home is the
    // absolute "\x1b[H".
    EXPECT_EQ(renderDiff(before, after, options),
              "\x1b[25;80H\x1b[0;37;40m\x1b[?7l\u2588\x1b[?7h\x1b[H");
}

TEST_F(RendererBytesTest, ColoursMapFromDosToAnsi) {
    struct Case {
        int fg;
        int bg;
        bool bold;
        const char* sgr;
    };
    // 1 on 4 and 4 on 1 would show red and blue left unswapped: DOS 1 is ANSI 4 and gives 34, DOS
    // 4 is ANSI 1 and gives 41. Bright 14 is 93, or 1 with 33 where bold stands for bright.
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
    // Going from 14 to 6 must drop bold, which takes a reset, so the black background is sent
    // again as well. Going on to 12 only adds bold and red; the background still holds.
    EXPECT_EQ(renderDiff(before, after, options),
              "\x1b[0;1;33;40ma\x1b[0;33;40mb\x1b[1;31mc\r");
}

TEST_F(RendererBytesTest, FullRedrawClearsAndSendsEveryCell) {
    const std::string bytes = renderDiff(before, after, options, ShownScreen::unknown);
    const std::string start = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    EXPECT_EQ(bytes.substr(0, start.size()), start);
    // 2000 blanks, each row begun with its own cursor move.
    std::size_t spaces = 0;
    // No escape sequence holds a space, so the spaces are exactly the blank cells sent, 25 rows of
    // 80.
    for (char c : bytes) spaces += c == ' ' ? 1 : 0;
    EXPECT_EQ(spaces, 2000u);
    EXPECT_NE(bytes.find("\x1b[25H"), std::string::npos);
}

TEST_F(RendererBytesTest, AKnownPenSendsOnlyTheColourThatChanged) {
    // Filled in by hand and given straight to renderFrame, so that the pen is known. The cursor
    // must be set as well, or the frame would begin with an absolute move.
    TerminalPicture picture;
    picture.screen = before;
    picture.known = true;
    picture.penKnown = true;
    picture.fg = 14;
    picture.bg = 1;
    picture.row = picture.column = 1;
    after.cells[0][0] = Cell{'a', 10, 1};
    after.cells[0][1] = Cell{' ', 4, 2};  // a blank keeps the pen's foreground
    // Where the cursor stands after two cells, so no closing move is added to the bytes.
    after.column = 3;
    std::string bytes;
    renderFrame(picture, after, options, bytes);
    EXPECT_EQ(bytes, "\x1b[92ma\x1b[42m ");
    // Once there, the same picture sends nothing more.
    bytes.clear();
    renderFrame(picture, after, options, bytes);
    EXPECT_EQ(bytes, "");
}

TEST_F(RendererBytesTest, CursorMovesTakeTheShortestForm) {
    struct Case {
        int fromColumn, fromRow, toColumn, toRow;
        const char* bytes;
    };
    // Each entry is the cheapest candidate. From 50,16 to 3,17 the line end and "\x1b[2C" take 6
    // bytes against 7 for "\x1b[17;3H"; from 70,3 to 7,20 the absolute move takes 7 and the
    // relative steps 9.
    const Case cases[] = {
        {50, 16, 49, 16, "\b"},          {50, 16, 45, 16, "\x1b[5D"},
        {10, 16, 30, 16, "\x1b[20C"},     {50, 16, 1, 16, "\r"},
        {50, 16, 1, 17, "\r\n"},         {50, 16, 50, 17, "\x1b[B"},
        {50, 16, 50, 12, "\x1b[4A"},      {50, 16, 3, 17, "\r\n\x1b[2C"},
        {50, 16, 1, 1, "\x1b[H"},         {50, 16, 1, 5, "\x1b[5H"},
        {70, 3, 7, 20, "\x1b[20;7H"},
    };

    for (const Case& c : cases) {
        before.column = c.fromColumn;
        before.row = c.fromRow;
        after.column = c.toColumn;
        after.row = c.toRow;
        EXPECT_EQ(renderDiff(before, after, options), c.bytes)
            << c.fromColumn << "," << c.fromRow << " to " << c.toColumn << "," << c.toRow;
    }
    // Where the line discipline adds the CR, the line feed goes alone.
    options.lineFeedReturns = true;
    // The lone line feed still counts as two bytes, since CR LF is what reaches the line; 6 in all
    // stays under the 7 of the absolute move.
    before.column = 50;
    before.row = 16;
    after.column = 3;
    after.row = 17;
    EXPECT_EQ(renderDiff(before, after, options), "\n\x1b[2C");
}

TEST_F(RendererBytesTest, BoxPiecesGoThroughTheLineDrawingSetWithoutUtf8) {
    options.characterSet = CharacterSet::lineDrawing;
    const int row[] = {201, 205, 187, 'A', 179, 130};  // ╔═╗ A │ é
    for (int c = 0; c < 6; ++c) after.cells[0][c] = Cell{static_cast<std::uint8_t>(row[c]), 7, 0};
    // The set is shifted in once for the run of three pieces and out again before A, since a
    // letter sent while it is in would draw as a piece. The double corners and line come out as
    // single ones.
    EXPECT_EQ(renderDiff(before, after, options), "\x1b[0;37;40m\x1b(0lqk\x1b(BA\x1b(0x\x1b(Be\r");
    // A terminal without the set gets ASCII throughout.
    options.characterSet = CharacterSet::ascii;
    EXPECT_EQ(renderDiff(before, after, options), "\x1b[0;37;40m+=+A|e\r");
}

TEST_F(RendererBytesTest, WithoutColourTheMarksShowAsBoldAndReverseVideo) {
    options.noColor = true;
    after.cells[0][0] = Cell{'a', 10, 0};
    after.marks[0][0] = markReverse;
    after.cells[0][1] = Cell{'b', 14, 1};
    after.marks[0][1] = markReverse | markBold;
    after.cells[0][2] = Cell{'c', 4, 1};
    // A colour change alone shows nothing without colour.
    after.cells[1][0] = Cell{' ', 14, 1};
    after.column = 4;
    // b keeps the reverse video of a and only adds bold, while c has no marks, and taking marks
    // away needs a reset. The coloured blank in row 2 has no marks and so sends nothing.
    EXPECT_EQ(renderDiff(before, after, options), "\x1b[0;7ma\x1b[1mb\x1b[0mc");
}

TEST(PromptRowTest, IsUnderTheLowestRowShowingAnything) {
    Screen screen;
    EXPECT_EQ(promptRow(screen), 1);
    screen.cells[0][5].ch = 'x';
    EXPECT_EQ(promptRow(screen), 2);
    // A coloured blank shows as much as a character; a blank on black not.
    screen.cells[21][79] = Cell{' ', 7, 1};
    // This blank in row 23 is on black, so its bright foreground does not count and row 22 stays
    // the lowest that shows anything.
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
    // A colour count in the name wins over its family: "linux-16color" is false though "linux" is
    // true. "xterm" is not taken for "xterm-color", because the listed name must be a prefix of
    // TERM and not the other way round.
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

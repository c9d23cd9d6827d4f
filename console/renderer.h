#pragma once
// The renderer: the bytes that bring a terminal from one picture of the
// screen model to the next. It sends only the cells whose look changed (the
// foreground of a blank cannot be seen), with the shortest cursor movement
// and only the colour changes the terminal needs, in a fixed VT subset every
// common terminal understands: cursor position and relative moves, SGR 0,
// 1, 7, 30-37, 40-47 and 90-97, erase display, autowrap off and on, cursor
// hide and show, and the line-drawing set where the terminal has one.

#include <array>
#include <string>
#include <string_view>

#include "console/screen.h"

// How characters reach the terminal: as UTF-8; in plain ASCII with the box
// pieces through the terminal's line-drawing set; or in plain ASCII alone.
enum class CharacterSet { utf8, lineDrawing, ascii };

// What varies between terminals, found once at start.
struct RenderOptions {
    // An 8-colour terminal: bright foregrounds as bold with SGR 30-37.
    bool boldForBright = false;
    // No colour at all (NO_COLOR, or a terminal without colours): the
    // screen's marks are shown as bold and reverse video instead.
    bool noColor = false;
    CharacterSet characterSet = CharacterSet::utf8;
    // For CharacterSet::lineDrawing: the strings that shift the set in and
    // out, and the terminal's character for each DEC line-drawing letter
    // (0 where it has none, and the piece goes as its ASCII stand-in).
    std::string lineDrawingOn = "\x1b(0";
    std::string lineDrawingOff = "\x1b(B";
    std::array<char, 128> lineDrawingLetters = decLineDrawingLetters();
    // The line discipline turns a line feed into CR LF (ONLCR), so a line
    // end goes as LF alone.
    bool lineFeedReturns = false;

    // Every DEC line-drawing letter as itself, as xterm and libvterm take them.
    static std::array<char, 128> decLineDrawingLetters();
};

// What the renderer knows the terminal shows: the picture it sent last, and
// the pen, cursor and character set it left there.
struct TerminalPicture {
    Screen screen;
    bool known = false;  // false: the next frame clears and sends every cell
    bool penKnown = false;
    int fg = 7;
    int bg = 0;
    std::uint8_t mark = markNone;  // the pen's bold and reverse video, without colour
    int row = 0;                   // the cursor, 0 when unknown
    int column = 0;
    bool lineDrawing = false;  // the line-drawing set shifted in
};

// Appends to out the bytes that turn the terminal into one showing wanted,
// ending with its cursor visible at wanted's cursor, and records in terminal
// what it then shows. Nothing when the two look the same.
void renderFrame(TerminalPicture& terminal, const Screen& wanted, const RenderOptions& options,
                 std::string& out);

// The row on which the shell's prompt should come once the program has
// ended: the first one under the lowest row that shows anything (a character
// or a coloured background), so that nothing of the last screen is drawn
// over; screenRows + 1 when the bottom row itself shows something.
int promptRow(const Screen& screen);

// True when the terminal named by TERM has only 8 foreground colours, so
// the bright ones must be shown as bold; for terminals terminfo does not know.
bool boldForBrightTerminal(std::string_view term);

// The SGR colour index of a DOS colour: DOS counts blue, green, red as bits
// 0, 1, 2 where ANSI counts red, green, blue.
int ansiColour(int dosColour);

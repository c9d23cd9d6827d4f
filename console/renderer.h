#pragma once
// The renderer: the bytes that bring a terminal from one picture of the
// screen model to the next. It sends only the cells that changed, in a fixed
// VT subset every common terminal understands: cursor position, SGR 0,
// 30-37, 40-47 and 90-97 (bold on 8-colour terminals), erase display,
// autowrap off and on, cursor hide and show. Characters go as UTF-8.

#include <string>
#include <string_view>

#include "console/screen.h"

struct RenderOptions {
    // The terminal's contents are unknown (at start, after a resize or a
    // notice): clear it and send every cell.
    bool fullRedraw = false;
    // An 8-colour terminal: bright foregrounds as bold with SGR 30-37.
    bool boldForBright = false;
};

// The bytes that turn a terminal showing `shown` into one showing `wanted`,
// ending with the terminal's cursor visible at wanted's cursor. Nothing when
// the two pictures are the same.
std::string renderDiff(const Screen& shown, const Screen& wanted, const RenderOptions& options);

// The row on which the shell's prompt should come once the program has
// ended: the first one under the lowest row that shows anything (a character
// or a coloured background), so that nothing of the last screen is drawn
// over; screenRows + 1 when the bottom row itself shows something.
int promptRow(const Screen& screen);

// True when the terminal named by TERM has only 8 foreground colours, so
// the bright ones must be shown as bold.
bool boldForBrightTerminal(std::string_view term);

// The SGR colour index of a DOS colour: DOS counts blue, green, red as bits
// 0, 1, 2 where ANSI counts red, green, blue.
int ansiColour(int dosColour);

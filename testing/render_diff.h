#pragma once
// One frame rendered from a screen to another, for the renderer's tests: the
// program keeps a TerminalPicture from frame to frame instead.

#include <string>

#include "console/renderer.h"
#include "console/screen.h"

// Whether the terminal is taken to show `shown`, or its contents are unknown
// (at start, after a resize or a notice: it is cleared and every cell sent).
enum class ShownScreen { known, unknown };

// The bytes that turn a terminal showing `shown`, its cursor at shown's
// cursor and its colours unknown, into one showing wanted.
inline std::string renderDiff(const Screen& shown, const Screen& wanted,
                              const RenderOptions& options,
                              ShownScreen known = ShownScreen::known) {
    TerminalPicture terminal;
    terminal.screen = shown;
    terminal.known = known == ShownScreen::known;
    terminal.row = shown.row;
    terminal.column = shown.column;
    std::string out;
    renderFrame(terminal, wanted, options, out);
    return out;
}

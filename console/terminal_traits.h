#pragma once
// What the terminal in use can show, from the locale's character set and
// the terminal's terminfo entry: colours, line drawing, cursor addressing.

#include <string>

#include "console/renderer.h"

struct TerminalTraits {
    RenderOptions render;
    // Sent once at start: designates the line-drawing set where the
    // terminal shifts it in with SO (terminfo's enacs).
    std::string setUp;
};

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG): UTF-8 or
// not. The program's own locale is left as it was.
bool localeIsUtf8();

// Fills traits for the terminal named term (null when TERM is unset), with
// the locale's character set and NO_COLOR's value (null when unset). False,
// with problem saying why in one line, when the program cannot work there:
// no TERM, or a terminal that cannot place the cursor. A name terminfo does
// not know is taken as a VT terminal of the common kind.
bool findTerminalTraits(TerminalTraits& traits, const char* term, bool utf8, const char* noColor,
                        std::string& problem);

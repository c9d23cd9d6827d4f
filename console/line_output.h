#pragma once
// What a program that writes lines rather than a full screen (the
// subcommands) may send to its standard output: colour as the terminal's
// terminfo entry gives it, and the width of the terminal.

#include <string>

// --color=auto|always|never, as git and hledger take it.
enum class ColourChoice { automatic, always, never };

// The sequences for coloured lines; all empty when no colour is sent.
struct LineColours {
    // Colour n of the eight ANSI ones (0 black, 1 red, 2 green, 3 yellow,
    // 4 blue, 5 magenta, 6 cyan, 7 white) as the foreground.
    std::string foreground[8];
    std::string bold;
    std::string plain;  // every attribute off
};
inline constexpr int ansiGreen = 2;
inline constexpr int ansiCyan = 6;

// Whether lines written to fd get colour: always, never, or automatically
// when fd is a terminal, TERM is set and not "dumb", and NO_COLOR is unset
// or empty.
bool colourWanted(ColourChoice choice, int fd);

// The colours of the terminal named term (null when TERM is unset), from its
// terminfo entry: a VT100 has bold but no colours, so it gets bold alone. A
// name terminfo does not know is taken, as the full screen takes it, for a
// VT terminal of the common kind (the ANSI sequences). forced (--color=always)
// fills what the entry lacks with the ANSI sequences too, as the user asked
// for colour whatever the terminal says.
LineColours lineColours(const char* term, bool forced);

// The colours for lines written to fd under choice, with TERM and NO_COLOR
// from the environment: lineColours when colourWanted, else none.
LineColours coloursFor(ColourChoice choice, int fd);

// The number of columns to fill: the width of the terminal at fd, else
// COLUMNS when it holds a positive number, else 80.
int lineWidth(int fd);

#pragma once
// The screen model: 80x25 cells, the cursor and the colours in force. Every
// screen of Marlek draws only through these operations. The model is data
// alone: it neither shows anything nor reads a key; the terminal layer
// (console/terminal.h) copies it to the real terminal.

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int screenColumns = 80;
inline constexpr int screenRows = 25;

// One cell: a code page 437 character and its colours (foreground 0-15 with
// the intensity bit, background 0-7).
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool operator==(const Cell&) const = default;
};

// What colour marks on a screen, for terminals shown without colour
// (NO_COLOR): each cell may also be marked bold or in reverse video. With
// colour the marks are not shown.
inline constexpr std::uint8_t markNone = 0, markBold = 1, markReverse = 2;

struct Screen {
    std::array<std::array<Cell, screenColumns>, screenRows> cells{};  // [row - 1][column - 1]
    std::array<std::array<std::uint8_t, screenColumns>, screenRows> marks{};  // as cells
    int column = 1;                                                           // cursor, 1-based
    int row = 1;
    int fg = 7;  // colours in force
    int bg = 0;
    std::uint8_t mark = markNone;  // mark in force
};

// The one screen model of the program.
Screen& screen();

// Every cell a space in the colours in force; cursor to (1, 1).
void clearScreen();
// A position off the screen leaves the cursor where it was.
void moveCursor(int column, int row);
void setForeground(int colour);
void setBackground(int colour);
void setBright();
void setDim();
// The mark written with the characters that follow; setting a colour puts
// it back to markNone, so a mark lasts only for the text it was set for.
void setMark(std::uint8_t mark);
// Characters go at the cursor in the colours in force; after column 80 the
// cursor wraps to the next row, and moving down from row 25 scrolls.
void writeText(std::string_view text);
void writeChar(char character);
void endLine();

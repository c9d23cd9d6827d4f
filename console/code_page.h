#pragma once
// Code page 437, the character set of the screen model: every one of its 256
// codes has a one-column Unicode character, the control codes included
// (1 is a smiling face, 127 a house, 205 a double horizontal line).

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character shown for a code page 437 code, as UTF-8 bytes (one
// to three of them). Code 0 shows blank.
std::string_view cp437Utf8(std::uint8_t code);

// The code page 437 code from 128 to 255 that shows this Unicode character,
// or -1 when none does. Plain ASCII is left to the caller.
int cp437HighCode(char32_t character);

// The bytes of text back where each byte past ASCII was written as the UTF-8
// of its character (cp437Utf8) and ASCII as itself, as the export writes a
// name from the log. False for text that is not UTF-8, or for a character
// that the code page's upper half lacks.
bool cp437FromUtf8(std::string_view text, std::string& bytes);

// For terminals that are not sent UTF-8: the letter of the DEC line-drawing
// set that draws this code (box pieces, double lines as single ones, and the
// shades and blocks), or 0 when the set has nothing for it.
char cp437LineDrawing(std::uint8_t code);

// A plain ASCII character (32 to 126) that stands in for this code where
// neither UTF-8 nor line drawing can show it: the code itself for printable
// ASCII, a letter without its accent, '+', '-', '|' and '=' for box pieces.
char cp437AsciiStandIn(std::uint8_t code);

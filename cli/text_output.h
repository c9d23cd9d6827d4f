#pragma once
// Standard output of the subcommands: text gathered in one buffer and
// written out in large pieces, with the number forms they print. A line is
// built in place (room, then the put...At writers, then advance), so that a
// million entries cost no allocation each. A failed write ends the program
// with a runtime error: a cut-short output is never taken for a whole one.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/real.h"

struct TextOutput {
    std::string buffer;  // bytes [0, used) are waiting to be written
    std::size_t used = 0;
    int fd = 1;  // -1 keeps everything in the buffer (a part of the export made
                 // ahead of its turn; tests)
};

// Where the next bytes go, with at least bytes of room after it; what is
// waiting may be written out first.
char* room(TextOutput& out, std::size_t bytes);
// Takes the bytes from room's pointer up to end as written.
void advance(TextOutput& out, char* end);
// What is waiting (with fd -1: everything).
std::string_view written(const TextOutput& out);
// Writes out everything waiting.
void flushOutput(TextOutput& out);

// The writers of a line in place: each puts its text at `at` and gives the
// end of it.
char* putTextAt(char* at, std::string_view text);
// Decimal digits, "-" before a negative value; at most 20 bytes.
char* putIntegerAt(char* at, std::int64_t value);
// value in at least width digits, zeros in front ("05"); at most 10 bytes.
char* putZeroPaddedAt(char* at, unsigned value, int width);
// A whole number of cents as dollars with two decimals: "19.20", "-0.05".
char* putCentsAt(char* at, std::int64_t cents);
// Minutes as H:MM: "1:30", "0:05", "123:00".
char* putHoursAndMinutesAt(char* at, std::int64_t minutes);
// The shortest decimal that reads back as value, with at least two
// decimals: 12.5 as "12.50", 0.125 as "0.125". At most rateRoom bytes.
inline constexpr std::size_t rateRoom = 400;
char* putRateAt(char* at, Real value);
// The shortest text that reads back as value, as JSON writes numbers:
// 12.5, 0.3, 0, 1e+20. At most 32 bytes.
char* putShortestAt(char* at, Real value);

// The same, appended to out.
void putText(TextOutput& out, std::string_view text);
void putChar(TextOutput& out, char c);
void putInteger(TextOutput& out, std::int64_t value);

// The same forms as text, for widths worked out before printing.
std::string centsText(std::int64_t cents);
std::string hoursAndMinutesText(std::int64_t minutes);

// The version, then the copyright and the licence, on standard output; 0.
int printVersion();

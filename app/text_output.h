#pragma once
// Standard output of the subcommands: text gathered in one buffer and
// written out in large pieces, with the number forms they print. A failed
// write ends the program with a runtime error, so that a cut-short output is
// never taken for a whole one.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/real.h"

struct TextOutput {
    std::string text;  // waiting to be written
    int fd = 1;        // -1 keeps everything in text (tests)
};

// Writes out what is waiting when enough has gathered.
void putText(TextOutput& out, std::string_view text);
void putChar(TextOutput& out, char c);
// Decimal digits, "-" before a negative value.
void putInteger(TextOutput& out, std::int64_t value);
// value in at least width digits, zeros in front ("05").
void putZeroPadded(TextOutput& out, std::int64_t value, int width);
// A whole number of cents as dollars with two decimals: "19.20", "-0.05".
void putCents(TextOutput& out, std::int64_t cents);
// Minutes as H:MM: "1:30", "0:05", "123:00".
void putHoursAndMinutes(TextOutput& out, std::int64_t minutes);
// The shortest decimal that reads back as value, with at least two decimals:
// 12.5 as "12.50", 0.125 as "0.125".
void putRate(TextOutput& out, Real value);
// Writes out everything waiting.
void flushOutput(TextOutput& out);

// The same forms as text, for widths worked out before printing.
std::string centsText(std::int64_t cents);
std::string hoursAndMinutesText(std::int64_t minutes);

// The subcommands' plain answers: the text on standard output, status 0.
int printUsage(std::string_view usage);
int printVersion();

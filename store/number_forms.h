#pragma once
// The text forms in which numbers reach the screen, the printer and the disk,
// and the parsing of number words read back from a file.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/real.h"

// The exponent form, " 1.2500000000E+01": sign or blank, 11 digits,
// exponent; 17 characters for every magnitude a 40-bit real can hold (a
// double from 1E+100 on takes 18), put at the end of text; quick for values
// met often.
void appendExponentForm(std::string& text, Real value);
// The same put at `at`, which has room for 18 characters; gives the length.
std::size_t putExponentForm(char* at, Real value);
// Right-aligned in width (a longer text is kept whole), decimals after the point.
std::string fixedForm(Real value, int width, int decimals);
// Costs and totals: width 7 with 2 decimals.
std::string moneyForm(Real value);
// Plain decimal digits, "-" for a negative value, blanks in front up to width.
std::string integerForm(std::int64_t value, int width);

// "00" to "99", two characters a number, for the writers that put decimal
// digits two at a time: digitPairs + 2 * n is n's pair.
inline constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Nearest integer, halves away from zero.
std::int32_t roundToInteger(Real value);

// A whole word as read from a file; false when it is not a number of the
// accepted form (decimal or "$" hex integers; decimal reals with an exponent
// between -63 and 63).
bool parseInteger(std::string_view word, std::int32_t& value);
bool parseReal(std::string_view word, Real& value);

// The number readers and the text forms. A word the reader accepts, written
// in its form and read again, gives the same value (integers exactly, reals
// to the 11 digits the exponent form keeps), and a second round changes
// nothing. Any value in the range of the file's real type is written as the
// digit rules say: the first 12 digits of its exact expansion, cut off, then
// kept to 11 with the carry.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "store/number_forms.h"
#include "testing/exponent_form.h"

namespace {

bool closeReals(Real a, Real b, Real slack) {
    return std::fabs(a - b) <= slack + 1e-10 * std::fmax(std::fabs(a), std::fabs(b));
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

// The exponent form worked out from the digit rules, independently of the
// program: glibc prints a double's exact decimal expansion.
std::string referenceExponentForm(Real value) {
    static char text[1100];
    std::snprintf(text, sizeof text, "%.800e", std::fabs(value));
    int digits[12];
    digits[0] = text[0] - '0';
    for (int i = 1; i < 12; ++i) digits[i] = text[i + 1] - '0';
    int exponent = std::atoi(std::strchr(text, 'e') + 1);
    if (value == 0) exponent = 0;
    if (digits[11] >= 5) {
        int place = 10;
        while (place >= 0 && digits[place] == 9) digits[place--] = 0;
        if (place >= 0) {
            ++digits[place];
        } else {
            digits[0] = 1;
            ++exponent;
        }
    }
    std::string form = value < 0 ? "-" : " ";
    form += static_cast<char>('0' + digits[0]);
    form += '.';
    for (int i = 1; i < 11; ++i) form += static_cast<char>('0' + digits[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return form + tail;
}

void checkInteger(std::string_view word) {
    std::int32_t value = 0;
    if (!parseInteger(word.substr(0, 32), value)) return;
    // "$80000000" is the one hex word whose value no decimal word reaches:
    // decimal integers stop at -2147483647.
    if (value == INT32_MIN) return;
    std::string form = integerForm(value, 0);
    std::int32_t again = 0;
    if (!parseInteger(form, again) || again != value)
        propertyFailed("an integer did not read back");
    if (integerForm(value, 2).size() < 2)
        propertyFailed("an integer form is narrower than its width");
}

// Every check on a real that the program can hold.
void checkReal(Real value) {
    std::string form = exponentForm(value);
    if (form.size() != 17) propertyFailed("an exponent form is not 17 characters: " + form);
    if (form != referenceExponentForm(value))
        propertyFailed("the exponent form " + form +
                       " breaks the digit rules: " + referenceExponentForm(value));
    Real again = 0;
    if (!parseReal(trimmed(form), again))
        propertyFailed("an exponent form does not read back: " + form);
    if (!closeReals(again, value, 0)) propertyFailed("an exponent form read back to another value");
    if (exponentForm(again) != form) propertyFailed("a second round changed the exponent form");

    // The money form and the editor's form, read back, are the value to the
    // cent (and to its 11 digits).
    for (int width : {7, 5}) {
        std::string fixed = fixedForm(value, width, 2);
        if (static_cast<int>(fixed.size()) < width)
            propertyFailed("a fixed form is narrower than its width");
        Real read = 0;
        if (!parseReal(trimmed(fixed), read))
            propertyFailed("a fixed form does not read: " + fixed);
        if (!closeReals(read, value, 0.005000001)) propertyFailed("a fixed form is off: " + fixed);
    }
    if (std::fabs(value) < 2147483647.0) {
        if (roundToInteger(value) != static_cast<std::int32_t>(std::round(value)))
            propertyFailed("roundToInteger is not the nearest integer, halves away from zero");
    }
}

// The range of the files' real type: 2.9E-39 to 1.7E+38, and zero.
bool inRealRange(Real value) {
    Real magnitude = std::fabs(value);
    return magnitude == 0 || (magnitude >= 2.9e-39 && magnitude <= 1.7e38);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view word(reinterpret_cast<const char*>(data), size);
    checkInteger(word);

    // The reader hands over at most 64 characters of a word.
    Real value = 0;
    // Whatever it accepts must survive being written to a file and read back.
    if (parseReal(word.substr(0, 64), value)) checkReal(value);

    // Eight bytes as a computed value, as rates and totals come out of sums.
    if (size >= 8) {
        Real computed;
        std::memcpy(&computed, data, sizeof computed);
        if (std::isfinite(computed) && inRealRange(computed)) checkReal(computed);
    }
    return 0;
}

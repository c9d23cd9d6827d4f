#include "store/number_forms.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "console/program_end.h"

namespace {

// The magnitudes of the files' reals: 1.7E38 at most, and below 2.9E-39 a
// number is zero.
constexpr double largestReal = 1.7e38;
constexpr double smallestReal = 2.9e-39;

// The first 12 significant decimal digits of a magnitude, cut off, and the
// decimal exponent of the first.
struct DecimalDigits {
    std::array<char, 12> digit{};  // values 0 to 9
    int exponent = 0;
};

// Digits a printed form can carry past the twelfth before a carry from
// rounding could reach it.
constexpr int quickPrecision = 24;
// Enough for the exact decimal expansion of every double.
constexpr int exactPrecision = 800;

int readExponentText(const char* text, const char* end) {
    int sign = 1;
    if (text < end && (*text == '+' || *text == '-')) {
        if (*text == '-') sign = -1;
        ++text;
    }
    int value = 0;
    for (; text < end; ++text) value = value * 10 + (*text - '0');
    return sign * value;
}

// Prints magnitude with `precision` digits after the first, rounded to
// nearest; true when the first 12 digits are certainly those of the exact
// expansion, cut off.
bool printedDigits(double magnitude, int precision, DecimalDigits& out) {
    // Each thread its own: the log is checked over several cores.
    thread_local char text[exactPrecision + 32];
    auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                precision);
    const char* end = result.ptr;
    const char* mark =
        static_cast<const char*>(std::memchr(text, 'e', static_cast<std::size_t>(end - text)));
    // text is d.ddd...e±xx: the digits are text[0] and text[2] on.
    out.digit[0] = static_cast<char>(text[0] - '0');
    for (int i = 1; i < 12; ++i) out.digit[i] = static_cast<char>(text[i + 1] - '0');
    out.exponent = readExponentText(mark + 1, end);
    if (precision >= exactPrecision) return true;
    // Rounding at the last printed place can only have changed the first 12
    // digits by carrying through a run of nines, which leaves zeros behind.
    for (const char* p = text + 13; p < mark; ++p)
        if (*p != '0') return true;
    return false;
}

DecimalDigits decimalDigits(Real value) {
    DecimalDigits digits;
    double magnitude = std::fabs(value);
    if (magnitude == 0 || !std::isfinite(magnitude)) return digits;
    if (!printedDigits(magnitude, quickPrecision, digits))
        printedDigits(magnitude, exactPrecision, digits);
    return digits;
}

// Keeps k digits (0 to 11) with the carry rules; digits beyond those kept
// become 0. False when nothing is kept and the value reads as zero.
bool keepDigits(DecimalDigits& digits, int k) {
    bool roundUp = digits.digit[k] >= 5;
    for (int i = k; i < 12; ++i) digits.digit[i] = 0;
    if (!roundUp) return k > 0;
    int place = k - 1;
    while (place >= 0 && digits.digit[place] == 9) {
        digits.digit[place] = 0;
        --place;
    }
    if (place >= 0) {
        ++digits.digit[place];
        return true;
    }
    // The carry passed the first digit, or there was none to raise.
    digits.digit.fill(0);
    digits.digit[0] = 1;
    ++digits.exponent;
    return true;
}

char digitChar(const DecimalDigits& digits, int index) {
    if (index < 0 || index >= 12) return '0';
    return static_cast<char>('0' + digits.digit[index]);
}

void appendDigits(std::string& text, std::uint64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

constexpr std::size_t exponentFormLength = 17;

// Writes the form into text (room for 18) and gives its length: 17, or 18 for
// a decimal exponent of 100 or more, which only a double can reach.
std::size_t buildExponentForm(char* text, Real value) {
    DecimalDigits digits = decimalDigits(value);
    keepDigits(digits, 11);
    int at = 0;
    text[at++] = value < 0 ? '-' : ' ';
    text[at++] = digitChar(digits, 0);
    text[at++] = '.';
    for (int i = 1; i < 11; ++i) text[at++] = digitChar(digits, i);
    text[at++] = 'E';
    text[at++] = digits.exponent < 0 ? '-' : '+';
    int magnitude = digits.exponent < 0 ? -digits.exponent : digits.exponent;
    if (magnitude >= 100) text[at++] = static_cast<char>('0' + magnitude / 100);
    text[at++] = static_cast<char>('0' + magnitude / 10 % 10);
    text[at++] = static_cast<char>('0' + magnitude % 10);
    return static_cast<std::size_t>(at);
}

// A log repeats the same few rates on every line, so the forms of recently
// met values are kept, keyed by the bits of the double.
struct ExponentCacheSlot {
    std::uint64_t bits = 0;
    bool filled = false;
    std::size_t length = 0;
    char text[exponentFormLength + 1] = {};
};

}  // namespace

std::size_t putExponentForm(char* at, Real value) {
    // One cache a thread: the log is read and checked over several cores.
    thread_local std::array<ExponentCacheSlot, 64> cache;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    ExponentCacheSlot& slot = cache[(bits ^ (bits >> 29) ^ (bits >> 47)) & 63];
    if (!slot.filled || slot.bits != bits) {
        slot.length = buildExponentForm(slot.text, value);
        slot.bits = bits;
        slot.filled = true;
    }
    // The whole slot, a fixed size, copies quicker than its length.
    std::memcpy(at, slot.text, sizeof slot.text);
    return slot.length;
}

void appendExponentForm(std::string& text, Real value) {
    char form[exponentFormLength + 1];
    text.append(form, putExponentForm(form, value));
}

std::string fixedForm(Real value, int width, int decimals) {
    DecimalDigits digits = decimalDigits(value);
    int k = decimals + digits.exponent + 1;
    if (k > 11) k = 11;
    if (k < 0 || !keepDigits(digits, k)) {
        // Nothing is kept: the value reads as zero, its exponent as it was.
        digits.digit.fill(0);
    }
    std::string text;
    if (value < 0) text += '-';
    int e = digits.exponent;
    if (e < 0) {
        text += '0';
    } else {
        for (int i = 0; i <= e; ++i) text += digitChar(digits, i);
    }
    if (decimals > 0) {
        text += '.';
        int written = 0;
        int next = e + 1;  // index of the first digit after the point
        if (e <= -2) {
            int zeros = -e - 1;
            if (zeros > decimals) zeros = decimals;
            text.append(static_cast<std::size_t>(zeros), '0');
            written = zeros;
            next = 0;
        } else if (e < 0) {
            next = 0;
        }
        for (; written < decimals; ++written) text += digitChar(digits, next++);
    }
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string moneyForm(Real value) { return fixedForm(value, 7, 2); }

std::string integerForm(std::int64_t value, int width) {
    std::string text;
    if (value < 0) {
        text += '-';
        appendDigits(text, static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value));
    } else {
        appendDigits(text, static_cast<std::uint64_t>(value));
    }
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::int32_t roundToInteger(Real value) {
    // std::round takes halves away from zero, judged on the value as computed.
    Real rounded = std::round(value);
    // Only a hand-made rate can drive a charge this far; it is refused rather
    // than wrapped into a wrong total.
    if (!(std::fabs(rounded) <= 2147483647.0)) runtimeError(207, "roundToInteger");
    return static_cast<std::int32_t>(rounded);
}

bool parseInteger(std::string_view word, std::int32_t& value) {
    std::size_t at = 0;
    bool negative = false;
    if (at < word.size() && (word[at] == '+' || word[at] == '-')) {
        negative = word[at] == '-';
        ++at;
    }
    if (at < word.size() && word[at] == '$') {
        ++at;
        if (at == word.size()) return false;
        std::uint64_t bits = 0;
        for (; at < word.size(); ++at) {
            char c = word[at];
            int nibble;
            if (c >= '0' && c <= '9')
                nibble = c - '0';
            else if (c >= 'a' && c <= 'f')
                nibble = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                nibble = c - 'A' + 10;
            else
                return false;
            bits = bits * 16 + static_cast<std::uint64_t>(nibble);
            if (bits > 0xFFFFFFFFu) return false;
        }
        // A hex word gives the 32 bits as written, $FFFFFFFF being -1.
        auto pattern = static_cast<std::uint32_t>(bits);
        if (negative) pattern = 0u - pattern;
        value = static_cast<std::int32_t>(pattern);
        return true;
    }
    if (at == word.size()) return false;
    std::int64_t magnitude = 0;
    for (; at < word.size(); ++at) {
        char c = word[at];
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483647) return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

namespace {

// A real word taken apart by the grammar: its sign, its digits with their
// point (the mantissa) and its exponent.
struct RealWord {
    bool negative = false;
    std::string_view mantissa;
    bool hasDigit = false;  // a lone point has none
    int exponent = 0;
};

// False when word is not of the accepted form: an optional sign, digits with
// at most one point (one digit or the point at least), and optionally "E" or
// "e" with an exponent from -63 to 63.
bool splitRealWord(std::string_view word, RealWord& parts) {
    std::size_t at = 0;
    if (at < word.size() && (word[at] == '+' || word[at] == '-')) {
        parts.negative = word[at] == '-';
        ++at;
    }
    const std::size_t numberStart = at;
    bool sawPoint = false;
    while (at < word.size() && word[at] >= '0' && word[at] <= '9') {
        ++at;
        parts.hasDigit = true;
    }
    if (at < word.size() && word[at] == '.') {
        sawPoint = true;
        ++at;
        while (at < word.size() && word[at] >= '0' && word[at] <= '9') {
            ++at;
            parts.hasDigit = true;
        }
    }
    if (!parts.hasDigit && !sawPoint) return false;
    parts.mantissa = word.substr(numberStart, at - numberStart);
    if (at < word.size() && (word[at] == 'E' || word[at] == 'e')) {
        ++at;
        std::size_t signAt = at;
        if (at < word.size() && (word[at] == '+' || word[at] == '-')) ++at;
        if (at == word.size()) return false;
        int magnitude = 0;
        for (; at < word.size(); ++at) {
            char c = word[at];
            if (c < '0' || c > '9') return false;
            magnitude = magnitude * 10 + (c - '0');
            if (magnitude > 63) return false;
        }
        parts.exponent = word[signAt] == '-' ? -magnitude : magnitude;
    }
    return at == word.size();
}

// The double nearest to the mantissa (digits, at most one point) times ten
// to the exponent. The grammar is checked; the conversion is the library's.
bool nearestDouble(std::string_view mantissa, int exponent, double& magnitude) {
    char text[96];
    std::size_t length = 0;
    if (mantissa[0] == '.') text[length++] = '0';
    // Readers hand over at most 64 characters; a longer word is no number.
    if (mantissa.size() > sizeof text - 8) return false;
    std::memcpy(text + length, mantissa.data(), mantissa.size());
    length += mantissa.size();
    text[length++] = 'e';
    auto written = std::to_chars(text + length, text + sizeof text, exponent);
    length = static_cast<std::size_t>(written.ptr - text);
    auto result = std::from_chars(text, text + length, magnitude);
    // With at most 64 characters and an exponent of at most 63 only a
    // number too small for a double can be out of range: that is 0.
    if (result.ec == std::errc::result_out_of_range) {
        magnitude = 0;
        return true;
    }
    return result.ec == std::errc{} && result.ptr == text + length;
}

}  // namespace

bool parseReal(std::string_view word, Real& value) {
    RealWord parts;
    if (!splitRealWord(word, parts)) return false;
    // A lone point is a zero.
    double magnitude = 0;
    if (parts.hasDigit && !nearestDouble(parts.mantissa, parts.exponent, magnitude)) return false;
    // The files keep to the range of the reals they were designed around, so
    // that everything read can be written back in the 17-character form and
    // read again.
    if (magnitude > largestReal) return false;
    if (magnitude < smallestReal) magnitude = 0;
    value = parts.negative ? -magnitude : magnitude;
    return true;
}

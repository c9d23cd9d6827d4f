/*
 * Formats numbers and text into out.text and hands the gathered bytes to out.fd. Only putText
 * checks the size and may write; the other put functions just append, so the buffer grows until
 * the next putText or flushOutput. Nothing is written when out goes out of scope, so a caller that
 * prints must end with flushOutput. A negative fd turns writing off, which lets centsText and
 * hoursAndMinutesText reuse the same formatting.
 */
#include "app/text_output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "console/os_errors.h"
#include "console/program_end.h"

#ifndef MARLEK_VERSION
// Has to be a string literal, since printVersion joins it to its neighbours at compile time.
#define MARLEK_VERSION "unknown"
#endif

namespace {

constexpr std::size_t flushAt = 1 << 20;

// write may take only part of the bytes, so the loop moves on by what was taken. A call
// interrupted by a signal is repeated; a result of 0 sets no errno and is reported as a full disk.
void writeAll(TextOutput& out) {
    const char* at = out.text.data();
    std::size_t left = out.text.size();
    while (left > 0) {
        ssize_t put = ::write(out.fd, at, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) runtimeError(osErrorNumber(put < 0 ? errno : ENOSPC), "write standard output");
        at += put;
        left -= static_cast<std::size_t>(put);
    }
    out.text.clear();
}

}  // namespace

void putText(TextOutput& out, std::string_view text) {
    out.text.append(text);
    if (out.fd >= 0 && out.text.size() >= flushAt) writeAll(out);
}

void putChar(TextOutput& out, char c) { out.text.push_back(c); }

void putInteger(TextOutput& out, std::int64_t value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.text.append(digits, result.ptr);
}

void putZeroPadded(TextOutput& out, std::int64_t value, int width) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    for (auto length = result.ptr - digits; length < width; ++length) out.text.push_back('0');
    out.text.append(digits, result.ptr);
}

void putCents(TextOutput& out, std::int64_t cents) {
    // Negating in unsigned arithmetic also holds for the lowest int64_t, which has no positive
    // counterpart. For -5 the magnitude is 5, giving "-", "0", "." and "05".
    std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    if (cents < 0) out.text.push_back('-');
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, magnitude / 100);
    out.text.append(digits, result.ptr);
    out.text.push_back('.');
    out.text.push_back(static_cast<char>('0' + magnitude % 100 / 10));
    out.text.push_back(static_cast<char>('0' + magnitude % 10));
}

void putHoursAndMinutes(TextOutput& out, std::int64_t minutes) {
    if (minutes < 0) {
        out.text.push_back('-');
        minutes = -minutes;
    }
    putInteger(out, minutes / 60);
    out.text.push_back(':');
    putZeroPadded(out, minutes % 60, 2);
}

void putRate(TextOutput& out, Real value) {
    char digits[400];
    // With no precision given, to_chars picks the fewest digits that read back as value. 12.5 has
    // one decimal and gets one zero; 3 comes without a point and gets ".00".
    auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
    out.text.append(text);
    std::size_t point = text.find('.');
    std::size_t decimals = point == std::string_view::npos ? 0 : text.size() - point - 1;
    if (point == std::string_view::npos) out.text.push_back('.');
    for (; decimals < 2; ++decimals) out.text.push_back('0');
}

void flushOutput(TextOutput& out) {
    if (out.fd >= 0) writeAll(out);
}

std::string centsText(std::int64_t cents) {
    TextOutput out{{}, -1};
    putCents(out, cents);
    return out.text;
}

std::string hoursAndMinutesText(std::int64_t minutes) {
    TextOutput out{{}, -1};
    putHoursAndMinutes(out, minutes);
    return out.text;
}

int printUsage(std::string_view usage) {
    TextOutput out;
    putText(out, usage);
    flushOutput(out);
    return 0;
}

int printVersion() {
    TextOutput out;
    putText(out, "marlek " MARLEK_VERSION "\n");
    flushOutput(out);
    return 0;
}

#include "cli/text_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "console/os_errors.h"
#include "console/program_end.h"
#include "store/number_forms.h"

#ifndef MARLEK_VERSION
#define MARLEK_VERSION "unknown"
#endif

namespace {

constexpr std::size_t bufferSize = 1 << 20;
constexpr std::size_t firstSize = 1 << 12;

void writeAll(TextOutput& out) {
    const char* at = out.buffer.data();
    std::size_t left = out.used;
    while (left > 0) {
        ssize_t put = ::write(out.fd, at, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0)
            runtimeError(osErrorNumber(put < 0 ? errno : ENOSPC), "write standard output");
        at += put;
        left -= static_cast<std::size_t>(put);
    }
    out.used = 0;
}

// The rates of a log repeat from line to line: their texts are kept, a few
// of each form.
struct RateText {
    Real value = 0;
    std::uint8_t length = 0;  // 0: the slot is empty
    char text[32];
};
struct RateTexts {
    RateText slots[4];
    unsigned next = 0;
};
// One set a thread: an export is made over several cores.
thread_local RateTexts fixedTexts;
thread_local RateTexts shortestTexts;

const RateText* recalledText(const RateTexts& texts, Real value) {
    for (const RateText& slot : texts.slots)
        if (slot.length != 0 && std::memcmp(&slot.value, &value, sizeof value) == 0) return &slot;
    return nullptr;
}

void keepText(RateTexts& texts, Real value, const char* start, const char* end) {
    if (end - start > static_cast<std::ptrdiff_t>(sizeof texts.slots[0].text)) return;
    RateText& slot = texts.slots[texts.next++ % 4];
    slot.value = value;
    slot.length = static_cast<std::uint8_t>(end - start);
    std::memcpy(slot.text, start, slot.length);
}

unsigned tenTo(int power) {
    unsigned result = 1;
    while (power-- > 0) result *= 10;
    return result;
}

}  // namespace

char* room(TextOutput& out, std::size_t bytes) {
    if (out.used + bytes > out.buffer.size()) {
        // The buffer grows from a few pages to its full size before anything
        // is written: a short answer (a version, a header) then costs no
        // 1 MiB cleared, and a long one is still written 1 MiB at a time.
        if (out.fd >= 0 && out.buffer.size() >= bufferSize) writeAll(out);
        if (out.used + bytes > out.buffer.size())
            out.buffer.resize(std::max({out.buffer.size() * 2, out.used + bytes, firstSize}));
    }
    return out.buffer.data() + out.used;
}

void advance(TextOutput& out, char* end) {
    out.used = static_cast<std::size_t>(end - out.buffer.data());
}

std::string_view written(const TextOutput& out) {
    return std::string_view(out.buffer.data(), out.used);
}

void flushOutput(TextOutput& out) {
    if (out.fd >= 0) writeAll(out);
}

char* putTextAt(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* putIntegerAt(char* at, std::int64_t value) { return std::to_chars(at, at + 20, value).ptr; }

char* putZeroPaddedAt(char* at, unsigned value, int width) {
    // Two and four digits, as every date and clock on every line has them,
    // a pair at a time from a table.
    if (width == 2 && value < 100) {
        std::memcpy(at, digitPairs + 2 * value, 2);
        return at + 2;
    }
    if (width == 4 && value < 10000) {
        std::memcpy(at, digitPairs + 2 * (value / 100), 2);
        std::memcpy(at + 2, digitPairs + 2 * (value % 100), 2);
        return at + 4;
    }
    while (width < 10 && value >= tenTo(width)) ++width;
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + width;
}

char* putCentsAt(char* at, std::int64_t cents) {
    std::uint64_t magnitude =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    if (cents < 0) *at++ = '-';
    at = std::to_chars(at, at + 20, magnitude / 100).ptr;
    *at++ = '.';
    std::memcpy(at, digitPairs + 2 * (magnitude % 100), 2);
    return at + 2;
}

char* putHoursAndMinutesAt(char* at, std::int64_t minutes) {
    if (minutes < 0) {
        *at++ = '-';
        minutes = -minutes;
    }
    at = std::to_chars(at, at + 20, minutes / 60).ptr;
    *at++ = ':';
    return putZeroPaddedAt(at, static_cast<unsigned>(minutes % 60), 2);
}

char* putRateAt(char* at, Real value) {
    if (const RateText* kept = recalledText(fixedTexts, value))
        return putTextAt(at, {kept->text, kept->length});
    char* start = at;
    at = std::to_chars(at, at + rateRoom - 3, value, std::chars_format::fixed).ptr;
    char* point = std::find(start, at, '.');
    std::ptrdiff_t decimals = point == at ? 0 : at - point - 1;
    if (point == at) *at++ = '.';
    for (; decimals < 2; ++decimals) *at++ = '0';
    keepText(fixedTexts, value, start, at);
    return at;
}

char* putShortestAt(char* at, Real value) {
    if (const RateText* kept = recalledText(shortestTexts, value))
        return putTextAt(at, {kept->text, kept->length});
    char* end = std::to_chars(at, at + 32, value).ptr;
    keepText(shortestTexts, value, at, end);
    return end;
}

void putText(TextOutput& out, std::string_view text) {
    advance(out, putTextAt(room(out, text.size()), text));
}

void putChar(TextOutput& out, char c) {
    char* at = room(out, 1);
    *at = c;
    advance(out, at + 1);
}

void putInteger(TextOutput& out, std::int64_t value) {
    advance(out, putIntegerAt(room(out, 20), value));
}

std::string centsText(std::int64_t cents) {
    char text[24];
    return std::string(text, putCentsAt(text, cents));
}

std::string hoursAndMinutesText(std::int64_t minutes) {
    char text[24];
    return std::string(text, putHoursAndMinutesAt(text, minutes));
}

int printVersion() {
    TextOutput out;
    // The version alone on the first line, for scripts; then the copyright
    // and the licence, as GNU programs print them.
    putText(out, "marlek " MARLEK_VERSION
                 "\n"
                 "Copyright (c) 2026 the Marlek developers\n"
                 "License MIT: <https://opensource.org/licenses/MIT>.\n"
                 "This is free software: you are free to change and redistribute it.\n"
                 "There is NO WARRANTY, to the extent permitted by law.\n");
    flushOutput(out);
    return 0;
}

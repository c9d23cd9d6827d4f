#include "store/log_file.h"

#include <cstring>
#include <string_view>

#include "store/number_forms.h"

std::string logPath(const RateSettings& settings) { return settings.dataDirectory + "MARLEK.DAT"; }

std::string sortPath(const RateSettings& settings) { return settings.dataDirectory + "SORTFILE.DAT"; }

namespace {

// Reads a line's fields one word at a time, the words parted by characters
// of code 32 or less, as the number reader parts them.
struct LineCursor {
    const char* at;
    const char* end;

    std::string_view name() {
        std::size_t length = end - at < 3 ? static_cast<std::size_t>(end - at) : 3;
        std::string_view part(at, length);
        at += length;
        return part;
    }

    std::string_view word() {
        while (at < end && static_cast<unsigned char>(*at) <= ' ') ++at;
        const char* start = at;
        while (at < end && static_cast<unsigned char>(*at) > ' ') ++at;
        return std::string_view(start, static_cast<std::size_t>(at - start));
    }
};

[[noreturn]] void badField(std::string_view operation, const TextFile& file) {
    failFileOperation(106, operation, file.name);
}

std::uint16_t readField(LineCursor& cursor, const TextFile& file) {
    // Plain digits, as the writer writes them, are read in the same pass
    // that finds the word's end.
    while (cursor.at < cursor.end && static_cast<unsigned char>(*cursor.at) <= ' ') ++cursor.at;
    const char* start = cursor.at;
    unsigned digits = 0;
    while (cursor.at < cursor.end && *cursor.at >= '0' && *cursor.at <= '9' && cursor.at - start < 5)
        digits = digits * 10 + static_cast<unsigned>(*cursor.at++ - '0');
    if (cursor.at > start && digits <= 65535 &&
        (cursor.at == cursor.end || static_cast<unsigned char>(*cursor.at) <= ' '))
        return static_cast<std::uint16_t>(digits);
    cursor.at = start;
    std::string_view word = cursor.word().substr(0, 32);
    std::int32_t value = 0;
    // A missing field is as bad as a wrong one: the line would otherwise take
    // its numbers from the next.
    if (word.empty() || !parseInteger(word, value) || value < 0 || value > 65535)
        badField("readInteger", file);
    return static_cast<std::uint16_t>(value);
}

// The rates of a log repeat from line to line, so the words recently read
// are kept with their values.
struct RateMemo {
    std::size_t length = 0;
    char text[24] = {};
    Real value = 0;
};

Real readRate(LineCursor& cursor, const TextFile& file) {
    static RateMemo memo[16];
    std::string_view word = cursor.word().substr(0, 64);
    if (word.empty()) badField("readReal", file);
    // A few characters pick the slot; the whole word must match to use it.
    std::size_t n = word.size();
    unsigned hash = static_cast<unsigned>(n) * 7u + static_cast<unsigned char>(word[0]) * 3u +
                    static_cast<unsigned char>(word[n / 2]) * 5u + static_cast<unsigned char>(word[n - 1]) +
                    static_cast<unsigned char>(word[n > 4 ? n - 4 : 0]) * 11u +
                    static_cast<unsigned char>(word[n > 3 ? 3 : 0]) * 13u;
    RateMemo& slot = memo[hash & 15];
    if (slot.length == word.size() && std::string_view(slot.text, slot.length) == word) return slot.value;
    Real value = 0;
    if (!parseReal(word, value)) badField("readReal", file);
    if (word.size() <= sizeof slot.text) {
        word.copy(slot.text, word.size());
        slot.length = word.size();
        slot.value = value;
    }
    return value;
}

void setName(std::string& name, std::string_view text) {
    if (name.size() == text.size()) text.copy(name.data(), text.size());
    else name.assign(text);
}

bool blankText(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// The decimal digits of value at `at`; gives the end of them. Two digits at
// a time from a table: six numbers on every line of every rewrite.
char* putNumber(char* at, std::uint16_t value) {
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    unsigned v = value;
    if (v < 10) {
        *at++ = static_cast<char>('0' + v);
        return at;
    }
    if (v < 100) {
        std::memcpy(at, pairs + 2 * v, 2);
        return at + 2;
    }
    char digits[6];
    char* end = digits + sizeof digits;
    char* p = end;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, pairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, pairs + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    std::size_t count = static_cast<std::size_t>(end - p);
    std::memcpy(at, p, count);
    return at + count;
}

}  // namespace

bool readLogLine(TextFile& file, LogEntry& entry) {
    for (;;) {
        if (atEnd(file)) return false;
        std::string_view line = currentLine(file);
        // A blank line, such as an empty last line, is no entry.
        if (blankText(line)) {
            skipLine(file);
            continue;
        }
        LineCursor cursor{line.data(), line.data() + line.size()};
        // The two names stand glued together and to the hour.
        setName(entry.weekdayName, cursor.name());
        setName(entry.monthName, cursor.name());
        entry.hour = readField(cursor, file);
        entry.minute = readField(cursor, file);
        entry.day = readField(cursor, file);
        entry.year = readField(cursor, file);
        entry.hoursOnLine = readField(cursor, file);
        entry.minutesOnLine = readField(cursor, file);
        entry.hourlyRate = readRate(cursor, file);
        entry.surchargeRate = readRate(cursor, file);
        // Past what was read of the line, then past its line end.
        file.position += line.size();
        skipLine(file);
        return true;
    }
}

void writeLogLine(TextFile& file, const LogEntry& entry) {
    // The line is put straight behind the bytes waiting in the file's
    // buffer; the empty writes around it check the file is open for writing
    // and hand a full buffer to the disk.
    writeText(file, {});
    std::string& out = file.buffer;
    out += entry.weekdayName;
    out += entry.monthName;
    char numbers[6 * 6 + 1];
    char* at = numbers;
    const std::uint16_t fields[6] = {entry.hour, entry.minute, entry.day, entry.year,
                                     entry.hoursOnLine, entry.minutesOnLine};
    for (int i = 0; i < 6; ++i) {
        if (i > 0) *at++ = ' ';
        at = putNumber(at, fields[i]);
    }
    *at++ = ' ';
    out.append(numbers, at);
    appendExponentForm(out, entry.hourlyRate);
    out += ' ';
    appendExponentForm(out, entry.surchargeRate);
    out += "\r\n";
    writeText(file, {});
}

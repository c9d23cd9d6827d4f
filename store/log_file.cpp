#include "store/log_file.h"

#include <charconv>
#include <string_view>

#include "store/number_forms.h"

std::string logPath(const RateSettings& settings) { return settings.dataDirectory + "MARLEK.DAT"; }

std::string sortPath(const RateSettings& settings) { return settings.dataDirectory + "SORTFILE.DAT"; }

namespace {

// Reads a line's fields one word at a time, the words parted by characters
// of code 32 or less, as the number reader parts them.
struct LineCursor {
    std::string_view text;
    std::size_t at = 0;

    std::string_view name() {
        std::string_view part = text.substr(at, 3);
        at += part.size();
        return part;
    }

    std::string_view word() {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ') ++at;
        std::size_t start = at;
        while (at < text.size() && static_cast<unsigned char>(text[at]) > ' ') ++at;
        return text.substr(start, at - start);
    }
};

[[noreturn]] void badField(std::string_view operation, const TextFile& file) {
    failFileOperation(106, operation, file.name);
}

std::uint16_t readField(LineCursor& cursor, const TextFile& file) {
    std::string_view word = cursor.word().substr(0, 32);
    std::int32_t value = 0;
    // A missing field is as bad as a wrong one: the line would otherwise take
    // its numbers from the next.
    if (word.empty() || !parseInteger(word, value) || value < 0 || value > 65535)
        badField("readInteger", file);
    return static_cast<std::uint16_t>(value);
}

Real readRate(LineCursor& cursor, const TextFile& file) {
    std::string_view word = cursor.word().substr(0, 64);
    Real value = 0;
    if (word.empty() || !parseReal(word, value)) badField("readReal", file);
    return value;
}

bool blankText(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t') return false;
    return true;
}

void appendNumber(std::string& text, std::uint16_t value) {
    char digits[8];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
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
        LineCursor cursor{line};
        // The two names stand glued together and to the hour.
        entry.weekdayName.assign(cursor.name());
        entry.monthName.assign(cursor.name());
        entry.hour = readField(cursor, file);
        entry.minute = readField(cursor, file);
        entry.day = readField(cursor, file);
        entry.year = readField(cursor, file);
        entry.hoursOnLine = readField(cursor, file);
        entry.minutesOnLine = readField(cursor, file);
        entry.hourlyRate = readRate(cursor, file);
        entry.surchargeRate = readRate(cursor, file);
        skipLine(file);
        return true;
    }
}

void writeLogLine(TextFile& file, const LogEntry& entry) {
    // The whole line is made first and handed over in one write.
    std::string line;
    line.reserve(80);
    line += entry.weekdayName;
    line += entry.monthName;
    appendNumber(line, entry.hour);
    line += ' ';
    appendNumber(line, entry.minute);
    line += ' ';
    appendNumber(line, entry.day);
    line += ' ';
    appendNumber(line, entry.year);
    line += ' ';
    appendNumber(line, entry.hoursOnLine);
    line += ' ';
    appendNumber(line, entry.minutesOnLine);
    line += ' ';
    appendExponentForm(line, entry.hourlyRate);
    line += ' ';
    appendExponentForm(line, entry.surchargeRate);
    line += "\r\n";
    writeText(file, line);
}

/*
 * Reads and writes the lines of MARLEK.ON and converts between epoch seconds, stamps with an
 * offset and the log's ClockStamp. A line read is cut into words, which are checked in order; the
 * first that fails decides the message the program ends with. Writing checks nothing, so a caller
 * hands over a name and a boot of one word. Stamps with an offset are computed from the calendar
 * alone, while localOffset, localStamp and instantOf depend on the time zone of the process.
 */
#include "store/session_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "store/calendar.h"
#include "store/clock.h"
#include "store/log_entries.h"

namespace {

// Stands for an empty id and also for a boot that could not be read, so a line keeps its three
// words either way.
constexpr const char* unnamedWord = "-";
constexpr std::size_t longestName = 64;
constexpr std::int64_t secondsPerDay = 86400;

// Rounds down where C++ division cuts toward zero, for a positive divisor. One second before the
// epoch, -1 / 86400 gives 0, and 0 is greater than -1, so the result is day -1.
std::int64_t floorDivide(std::int64_t value, std::int64_t by) {
    std::int64_t quotient = value / by;
    return quotient * by > value ? quotient - 1 : quotient;
}

// The value of text made of exactly its digits.
bool digitsOf(std::string_view text, std::int64_t& value) {
    // Eighteen digits fit in 64 bits, so the sum below cannot overflow.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// For values of 0 or more: the digits are found from the last to the first and put out in reverse.
// The width is a minimum, so 7 at width 2 gives "07", while a longer number is written whole.
void putDigits(std::string& text, std::int64_t value, int width) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < width; ++i) text += '0';
    while (count > 0) text += digits[--count];
}

// The words are views into line and last no longer than its text. Blanks and tabs in a row part
// words as one does.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The field a line cannot be read by, or null for a good line.
const char* readLine(std::string_view line, SessionLine& session) {
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty() || words.size() > 4) return "not a session in the";
    // Tested before goodSessionName, which refuses "-" because of its first character.
    if (words[0] == unnamedWord)
        session.id.clear();
    else if (goodSessionName(words[0]))
        session.id = words[0];
    else
        return "not a name in the";
    // A line of one word ends here too, its start being what is missing.
    if (words.size() < 2 || !parseSessionTime(words[1], session.start, session.offset))
        return "not a time in the";
    if (words.size() < 3) return "nothing in the";
    session.boot = words[2];
    // Stays -1 for a line of three words. digitsOf takes no sign, so a -1 written out in the file
    // is damage.
    session.closingMinutes = -1;
    if (words.size() == 4 && (!digitsOf(words[3], session.closingMinutes) ||
                              session.closingMinutes > longestSessionMinutes))
        return "not a number in the";
    return nullptr;
}

// Matches the exact wording readLine returns: a message changed there must be changed here, or it
// is laid to the "session" field.
const char* fieldOf(const char* problem) {
    std::string_view text = problem;
    if (text == "not a name in the") return "name";
    if (text == "not a time in the") return "start";
    if (text == "nothing in the") return "boot";
    if (text == "not a number in the") return "minutes";
    return "session";
}

}  // namespace

std::vector<SessionLine> readSessionLines(TextFile& file) {
    std::vector<SessionLine> lines;
    // Blank lines are counted though passed over, so the number named is the line's place in the
    // file.
    for (std::int64_t number = 1; !atEnd(file); ++number) {
        const std::string_view text = currentLine(file);
        if (!atBlankLine(file)) {
            SessionLine line;
            if (const char* problem = readLine(text, line))
                endAtDamagedLine(file.name, number, problem, fieldOf(problem));
            lines.push_back(std::move(line));
        }
        skipLine(file);
    }
    closeFile(file);
    return lines;
}

void writeSessionLine(TextFile& file, const SessionLine& line) {
    writeText(file, line.id.empty() ? unnamedWord : line.id);
    writeChar(file, ' ');
    writeText(file, sessionTimeText(line.start, line.offset));
    writeChar(file, ' ');
    writeText(file, line.boot);
    // 0 minutes is a mark as well and must be written: without it the line would read back as an
    // open session.
    if (line.closingMinutes >= 0) {
        writeChar(file, ' ');
        writeInteger(file, line.closingMinutes, 0);
    }
    endLine(file);
}

bool goodSessionName(std::string_view name) {
    if (name.empty() || name.size() > longestName) return false;
    // Plain ASCII ranges, so the locale plays no part and the bytes of an accented letter are
    // refused.
    auto alphanumeric = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (!alphanumeric(name.front())) return false;
    for (char c : name)
        if (!alphanumeric(c) && c != '.' && c != '_' && c != '-' && c != '+' && c != '@')
            return false;
    return true;
}

// Shifts the instant by the offset and splits it as if it were UTC: 1795896940 + 3600 is day 20785
// and second 76540, which is 21:15:40.
std::string sessionTimeText(std::int64_t at, int offset) {
    const std::int64_t local = at + offset;
    const std::int64_t day = floorDivide(local, secondsPerDay);
    const std::int64_t second = local - day * secondsPerDay;
    const CalendarDate date = dateOfCalendarDay(day);
    std::string text;
    text.reserve(25);
    putDigits(text, date.year, 4);
    text += '-';
    putDigits(text, date.month, 2);
    text += '-';
    putDigits(text, date.day, 2);
    text += 'T';
    putDigits(text, second / 3600, 2);
    text += ':';
    putDigits(text, second / 60 % 60, 2);
    text += ':';
    putDigits(text, second % 60, 2);
    text += offset < 0 ? '-' : '+';
    // The sign is already written; dividing a negative offset would give putDigits negative
    // values.
    const int east = offset < 0 ? -offset : offset;
    putDigits(text, east / 3600, 2);
    text += ':';
    putDigits(text, east / 60 % 60, 2);
    return text;
}

// The length is checked before any character is looked at by its place. at and offset are set
// after the last check, so they keep their values when the text is refused.
bool parseSessionTime(std::string_view text, std::int64_t& at, int& offset) {
    // 2026-11-28T21:15:40+01:00
    if (text.size() != 25 || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        (text[19] != '+' && text[19] != '-') || text[22] != ':')
        return false;
    CalendarDate date;
    std::int64_t hour, minute, second, offsetHours, offsetMinutes;
    if (readDate(text.substr(0, 10), date) != DateReading::date || date.year < 1900 ||
        !digitsOf(text.substr(11, 2), hour) || !digitsOf(text.substr(14, 2), minute) ||
        !digitsOf(text.substr(17, 2), second) || !digitsOf(text.substr(20, 2), offsetHours) ||
        !digitsOf(text.substr(23, 2), offsetMinutes))
        return false;
    if (hour > 23 || minute > 59 || second > 59 || offsetHours > 23 || offsetMinutes > 59)
        return false;
    offset = static_cast<int>(offsetHours * 3600 + offsetMinutes * 60);
    if (text[19] == '-') offset = -offset;
    // The written time is local, so the signed offset is taken off: 21:15:40 at +01:00 is 76540 -
    // 3600 = 72940 seconds into the day, 20:15:40 UTC.
    at = calendarDay(date.year, date.month, date.day) * secondsPerDay + hour * 3600 + minute * 60 +
         second - offset;
    return true;
}

int localOffset(std::int64_t at) {
    const std::time_t when = static_cast<std::time_t>(at);
    std::tm parts{};
    localtime_r(&when, &parts);
    return static_cast<int>(parts.tm_gmtoff);
}

ClockStamp localStamp(std::int64_t at) {
    const std::time_t when = static_cast<std::time_t>(at);
    std::tm parts{};
    localtime_r(&when, &parts);
    ClockStamp stamp;
    fillClockStamp(stamp, parts, parts);
    return stamp;
}

// A month name not found in monthNames leaves tm_mon at 0, January.
std::int64_t instantOf(const ClockStamp& stamp) {
    std::tm parts{};
    parts.tm_year = stamp.year - 1900;
    for (std::size_t month = 0; month < monthNames.size(); ++month)
        if (monthNames[month] == stamp.monthName) parts.tm_mon = static_cast<int>(month);
    parts.tm_mday = stamp.day;
    parts.tm_hour = stamp.hour;
    parts.tm_min = stamp.minute;
    // Has mktime work out whether summer time holds at that date.
    parts.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&parts));
}

std::string currentBoot() {
    int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unnamedWord;
    char text[64];
    ssize_t got;
    do got = ::read(fd, text, sizeof text);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    std::string boot;
    // After a failed read got is negative and the loop does not run, which leads to "-". The
    // newline is dropped because the id must be one word of a line.
    for (ssize_t i = 0; i < got; ++i)
        if (text[i] != '\n' && text[i] != ' ') boot += text[i];
    return boot.empty() ? unnamedWord : boot;
}

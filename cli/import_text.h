#pragma once
// What the import's readers share: what a reader gives (the entries, the
// intervals left open, the problem that stopped it and where it stands), the
// lines and words of a text, an interval as the entry it makes, and the
// fields of Marlek's own exports read back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/civil_time.h"
#include "store/calendar.h"
#include "store/charges.h"
#include "store/log_entry.h"
#include "store/rate_settings.h"

struct ImportedEntries {
    std::vector<LogEntry> entries;  // in the order of the input
    // timewarrior's only: each interval's start in UTC, in minutes since
    // 1970. The stamp alone would take two intervals of the hour a clock
    // change repeats for one.
    std::vector<long long> startMinutes;
    // Where each interval still open stood (a line or an element); it is
    // not among the entries.
    std::vector<long> stillOpen;
};

struct ImportProblem {
    long at = 0;       // the line or element, from 1; 0 for the input as a whole
    std::string what;  // "not a date the calendar has in the date field"
};

// The log holds at most 99 hours on line.
inline constexpr int tooManyMinutes = 100 * 60;
// The first year a stamp can have, as for add --at.
inline constexpr int firstYear = 1900;

// The readers read up to this many bytes past the end of the input (never
// using them; the JSON parser's padding): input's capacity should hold them,
// or a JSON input is copied first.
std::size_t importPadding();

// Keeps what went wrong at place at; false, for a reader to return.
bool failAt(ImportProblem& problem, long at, std::string what);

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view withoutByteOrderMark(std::string_view input) {
    if (input.substr(0, 3) == "\xef\xbb\xbf") input.remove_prefix(3);
    return input;
}

// The lines of a text, CR LF or LF at their ends, counted from 1.
struct Lines {
    std::string_view rest;
    long number = 0;
};

inline bool nextLine(Lines& lines, std::string_view& line) {
    if (lines.rest.empty()) return false;
    const std::size_t end = lines.rest.find('\n');
    line = lines.rest.substr(0, end);
    lines.rest.remove_prefix(end == std::string_view::npos ? lines.rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lines.number;
    return true;
}

inline std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return text;
}

// The text up to the next blank, taken off text.
inline std::string_view nextWord(std::string_view& text) {
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// What a message shows of the file's text: at most 40 bytes of it.
std::string shown(std::string_view text);
// "PROBLEM in the FIELD field", and ": 'TEXT'" after it.
std::string inField(const char* problem, std::string_view field);
std::string inField(const char* problem, std::string_view field, std::string_view text);

// The time on line of an interval of seconds: rounded to the nearest
// minute, half a minute up; null, or what is wrong with it ("an interval of
// 100 hours or more").
const char* intervalMinutes(long long seconds, int& minutes);
// An interval of minutes stamped at start (its seconds dropped), weekday 0
// a Sunday, priced at rates as a recording is.
LogEntry intervalEntry(const CivilTime& start, int weekday, int minutes, const RateSettings& rates);

// Marlek's own exports read back, a field of every entry: put here whole, as
// a reader goes through them for every line or element.

// The date (YYYY-MM-DD) and the clock (HH:MM) as the export writes them;
// null, or what is wrong.
inline const char* exportDate(std::string_view text, CivilTime& t) {
    CalendarDate date;
    const DateReading reading = readDate(text, date);
    if (reading == DateReading::notADate) return "not a date (YYYY-MM-DD)";
    if (reading == DateReading::notInCalendar) return "a date the calendar lacks";
    t.year = date.year;
    t.month = date.month;
    t.day = date.day;
    if (t.year < firstYear) return "a year before 1900";
    return nullptr;
}

inline const char* exportClock(std::string_view text, CivilTime& t) {
    if (text.size() != 5 || text[2] != ':' || !digitsValue(text.substr(0, 2), t.hour, 9) ||
        !digitsValue(text.substr(3, 2), t.minute, 9) || !clockHas(t))
        return "not a time of day (HH:MM)";
    return nullptr;
}

// A weekday name a log line can carry and be read back with: three bytes,
// no line end among them, nor the character that ends a file.
inline bool goodWeekdayName(std::string_view name) {
    return name.size() == 3 && name.find_first_of("\r\n\x1a") == std::string_view::npos;
}

// The stamp of entry, but for its weekday, from t.
inline void setStamp(LogEntry& entry, const CivilTime& t) {
    entry.year = static_cast<std::uint16_t>(t.year);
    entry.monthName = monthNameOf(t.month);
    entry.day = static_cast<std::uint16_t>(t.day);
    entry.hour = static_cast<std::uint16_t>(t.hour);
    entry.minute = static_cast<std::uint16_t>(t.minute);
}

// An entry of an export: the cost must be one a log entry can have; null,
// or what is wrong.
inline const char* exportedEntryProblem(const LogEntry& entry) {
    std::int32_t cents = 0;
    if (!entryCentsInRange(entry, cents)) return "a cost beyond what an entry can cost";
    return nullptr;
}

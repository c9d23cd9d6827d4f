#include "cli/import_formats.h"

#include <simdjson.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "cli/arguments.h"
#include "console/code_page.h"
#include "store/calendar.h"
#include "store/charges.h"
#include "store/clock_stamp.h"
#include "store/parallel.h"
#include "store/recorder.h"

namespace {

namespace json = simdjson::ondemand;

// The log holds at most 99 hours on line.
constexpr int tooManyMinutes = 100 * 60;
// The most minutes on line the JSON export gives that any other way in (add,
// an interval) takes: 99:59.
constexpr std::uint64_t mostMinutes = tooManyMinutes - 1;
// The deepest arrays and objects go, the document's own array the first
// level: the formats need three (an interval's tags), and the fields read
// through are read by a call a level, which must not run out of stack.
constexpr int deepestNesting = 32;
// The first year a stamp can have, as for add --at.
constexpr int firstYear = 1900;
// A field of an element: inside the array and the element's object.
constexpr int fieldLevel = 3;

bool fail(ImportProblem& problem, long at, std::string what) {
    problem.at = at;
    problem.what = std::move(what);
    return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A date and a time of day as the files give them.
struct CivilTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

std::int64_t daysOf(const CivilTime& t) { return calendarDay(t.year, t.month, t.day); }

bool calendarHas(const CivilTime& t) { return isCalendarDate(t.year, t.month, t.day); }

bool clockHas(const CivilTime& t) { return t.hour <= 23 && t.minute <= 59 && t.second <= 59; }

// Seconds since 1970 with t read as UTC. Two local times of a timeclock
// file lie apart by the difference of their clocks, as hledger takes it.
long long secondsOf(const CivilTime& t) {
    return static_cast<long long>(daysOf(t)) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

int weekdayOf(const CivilTime& t) { return weekdayOfCalendarDay(daysOf(t)); }

// An interval of minutes stamped at start (its seconds dropped), priced at
// rates as a recording is.
LogEntry intervalEntry(const CivilTime& start, int weekday, int minutes,
                       const RateSettings& rates) {
    ClockStamp stamp;
    stamp.year = static_cast<std::uint16_t>(start.year);
    stamp.day = static_cast<std::uint16_t>(start.day);
    stamp.hour = static_cast<std::uint16_t>(start.hour);
    stamp.minute = static_cast<std::uint16_t>(start.minute);
    stamp.monthName = monthNameOf(start.month);
    stamp.weekdayName = weekdayNameOf(weekday);
    return makeLogEntry(stamp, minutes / 60, minutes % 60, rates);
}

std::string_view withoutByteOrderMark(std::string_view input) {
    if (input.substr(0, 3) == "\xef\xbb\xbf") input.remove_prefix(3);
    return input;
}

// The lines of a text, CR LF or LF at their ends, counted from 1.
struct Lines {
    std::string_view rest;
    long number = 0;
};

bool nextLine(Lines& lines, std::string_view& line) {
    if (lines.rest.empty()) return false;
    const std::size_t end = lines.rest.find('\n');
    line = lines.rest.substr(0, end);
    lines.rest.remove_prefix(end == std::string_view::npos ? lines.rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lines.number;
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return text;
}

// The text up to the next blank, taken off text.
std::string_view nextWord(std::string_view& text) {
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// What a message shows of the file's text: at most 40 bytes of it.
std::string shown(std::string_view text) {
    return ::quoted(text.size() > 40 ? std::string(text.substr(0, 40)) + "..." : std::string(text));
}

// ---- timeclock

// hledger's date with its year: YYYY/M/D, the separator '/', '-' or '.',
// the same twice, the month and day of one or more digits.
const char* timeclockDate(std::string_view word, CivilTime& t) {
    std::size_t first = 0;
    while (first < word.size() && isDigit(word[first])) ++first;
    if (first == word.size() || first == 0) return "not a date (YYYY/MM/DD)";
    const char separator = word[first];
    if (separator != '/' && separator != '-' && separator != '.') return "not a date (YYYY/MM/DD)";
    const std::size_t second = word.find(separator, first + 1);
    if (second == std::string_view::npos) {
        int day = 0;
        return digitsValue(word.substr(first + 1), day, 9) ? "a date without its year"
                                                           : "not a date (YYYY/MM/DD)";
    }
    if (!digitsValue(word.substr(first + 1, second - first - 1), t.month, 9) ||
        !digitsValue(word.substr(second + 1), t.day, 9))
        return "not a date (YYYY/MM/DD)";
    if (first != 4 || !digitsValue(word.substr(0, 4), t.year, 9))
        return "a year of other than four digits";
    if (!calendarHas(t)) return "a date the calendar lacks";
    if (t.year < firstYear) return "a year before 1900";
    return nullptr;
}

// HH:MM or HH:MM:SS, two digits each, perhaps a zone (+HHMM or -HHMM) after
// it, which hledger ignores and so does Marlek.
const char* timeclockTime(std::string_view word, CivilTime& t) {
    if (word.size() >= 10 && (word[word.size() - 5] == '+' || word[word.size() - 5] == '-')) {
        int zone = 0;
        if (digitsValue(word.substr(word.size() - 4), zone, 9)) word.remove_suffix(5);
    }
    if ((word.size() != 5 && word.size() != 8) || word[2] != ':' ||
        (word.size() == 8 && word[5] != ':'))
        return "not a time of day (HH:MM or HH:MM:SS)";
    t.second = 0;
    if (!digitsValue(word.substr(0, 2), t.hour, 9) ||
        !digitsValue(word.substr(3, 2), t.minute, 9) ||
        (word.size() == 8 && !digitsValue(word.substr(6, 2), t.second, 9)))
        return "not a time of day (HH:MM or HH:MM:SS)";
    if (!clockHas(t)) return "not a time of day (HH:MM or HH:MM:SS)";
    return nullptr;
}

enum class TimeclockLine { nothing, in, out };

// One line: a blank one or a comment (';', '#' or '*' after any blanks) is
// nothing; an i or o line gives its time.
TimeclockLine readTimeclockLine(std::string_view line, CivilTime& t, std::string& what) {
    std::string_view rest = skipBlanks(line);
    if (rest.empty() || rest.front() == ';' || rest.front() == '#' || rest.front() == '*')
        return TimeclockLine::nothing;
    if ((line.front() != 'i' && line.front() != 'o') || line.size() < 2 || !isBlank(line[1])) {
        what = "not an i or o line, a comment or a blank line";
        return TimeclockLine::nothing;
    }
    rest = skipBlanks(line.substr(1));
    const std::string_view date = nextWord(rest);
    if (const char* problem = timeclockDate(date, t)) {
        what = std::string(problem) + ": " + shown(date);
        return TimeclockLine::nothing;
    }
    rest = skipBlanks(rest);
    const std::string_view time = nextWord(rest);
    if (const char* problem = timeclockTime(time, t)) {
        what = std::string(problem) + ": " + shown(time);
        return TimeclockLine::nothing;
    }
    // The account and description that may follow are not the log's.
    return line.front() == 'i' ? TimeclockLine::in : TimeclockLine::out;
}

// ---- CSV

// The fields of one line as RFC 4180 has them: commas part them; a field in
// double quotes may hold commas and doubled quotes. False for a quote left
// open, or text after a closing one.
bool csvFields(std::string_view line, std::vector<std::string>& fields, std::size_t& count) {
    count = 0;
    std::size_t at = 0;
    for (;;) {
        if (fields.size() == count) fields.emplace_back();
        std::string& field = fields[count++];
        field.clear();
        if (at < line.size() && line[at] == '"') {
            ++at;
            for (;;) {
                if (at == line.size()) return false;
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += line[at++];
            }
            if (at < line.size() && line[at] != ',') return false;
        } else {
            const std::size_t end = std::min(line.find(',', at), line.size());
            field.assign(line.substr(at, end - at));
            at = end;
        }
        if (at == line.size()) return true;
        ++at;  // the comma
    }
}

// A number as the export writes rates and costs: "12.50", "-0.30", "0.001";
// a sign, digits, a point and digits, nothing else.
bool decimalValue(std::string_view text, Real& value) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view part =
        point == std::string_view::npos ? std::string_view("0") : digits.substr(point + 1);
    for (std::string_view piece : {whole, part}) {
        if (piece.empty()) return false;
        for (char c : piece)
            if (!isDigit(c)) return false;
    }
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The log's bytes back from the text the export made of them, where a byte
// past ASCII became its code page 437 character in UTF-8. False for text
// that is not UTF-8, or for a character that code page lacks.
bool bytesOfCharacters(std::string_view text, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Every character of the code page is of two or three bytes.
        const std::size_t length = (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t character = lead & (length == 2 ? 0x1f : 0x0f);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            character = character << 6 | (next & 0x3f);
        }
        const int code = cp437HighCode(character);
        // An overlong form is not the character the export wrote.
        if (code < 0 || cp437Utf8(static_cast<std::uint8_t>(code)) != text.substr(i, length))
            return false;
        bytes += static_cast<char>(code);
        i += length;
    }
    return true;
}

// A weekday name a log line can carry and be read back with: three bytes,
// no line end among them, nor the character that ends a file.
bool goodWeekdayName(std::string_view name) {
    return name.size() == 3 && name.find_first_of("\r\n\x1a") == std::string_view::npos;
}

// An entry of an export: the cost must be one a log entry can have.
const char* exportedEntryProblem(const LogEntry& entry) {
    std::int32_t cents = 0;
    if (!entryCentsInRange(entry, cents)) return "a cost beyond what an entry can cost";
    return nullptr;
}

// YYYY-MM-DD and HH:MM, as the export writes them.
const char* exportDate(std::string_view text, CivilTime& t) {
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

const char* exportClock(std::string_view text, CivilTime& t) {
    if (text.size() != 5 || text[2] != ':' || !digitsValue(text.substr(0, 2), t.hour, 9) ||
        !digitsValue(text.substr(3, 2), t.minute, 9) || !clockHas(t))
        return "not a time of day (HH:MM)";
    return nullptr;
}

void setStamp(LogEntry& entry, const CivilTime& t) {
    entry.year = static_cast<std::uint16_t>(t.year);
    entry.monthName = monthNameOf(t.month);
    entry.day = static_cast<std::uint16_t>(t.day);
    entry.hour = static_cast<std::uint16_t>(t.hour);
    entry.minute = static_cast<std::uint16_t>(t.minute);
}

std::string inField(const char* problem, std::string_view field) {
    return std::string(problem) + " in the " + std::string(field) + " field";
}

std::string inField(const char* problem, std::string_view field, std::string_view text) {
    return inField(problem, field) + ": " + shown(text);
}

// ---- JSON

std::string jsonProblem(simdjson::error_code error) {
    switch (error) {
        case simdjson::TAPE_ERROR: return "not JSON: a comma, colon or bracket missing or astray";
        case simdjson::INCOMPLETE_ARRAY_OR_OBJECT: return "not JSON: an array or object not closed";
        case simdjson::NUMBER_ERROR: return "not JSON: a number that does not read";
        case simdjson::STRING_ERROR:
        case simdjson::UNCLOSED_STRING:
        case simdjson::UNESCAPED_CHARS: return "not JSON: a string that does not read";
        case simdjson::UTF8_ERROR: return "not JSON: text that is not UTF-8";
        case simdjson::T_ATOM_ERROR:
        case simdjson::F_ATOM_ERROR:
        case simdjson::N_ATOM_ERROR:
        case simdjson::INCORRECT_TYPE: return "not JSON: a word that is not true, false or null";
        case simdjson::EMPTY: return "no JSON at all";
        case simdjson::DEPTH_ERROR:
            return "not JSON Marlek reads: arrays and objects nested too deep (more than " +
                   std::to_string(deepestNesting) + " levels)";
        default: return std::string("not JSON: ") + simdjson::error_message(error);
    }
}

// Reads all of a value that the import does not use, so that a fault in it
// is found: the parser checks only what is read. level is the value's own
// nesting, were it an array or an object.
simdjson::error_code readWhole(json::value value, int level) {
    json::json_type type;
    if (auto error = value.type().get(type)) return error;
    if ((type == json::json_type::array || type == json::json_type::object) &&
        level > deepestNesting)
        return simdjson::DEPTH_ERROR;
    switch (type) {
        case json::json_type::array: {
            json::array array;
            if (auto error = value.get_array().get(array)) return error;
            for (auto item : array) {
                json::value inner;
                if (auto error = item.get(inner)) return error;
                if (auto error = readWhole(inner, level + 1)) return error;
            }
            return simdjson::SUCCESS;
        }
        case json::json_type::object: {
            json::object object;
            if (auto error = value.get_object().get(object)) return error;
            for (auto field : object) {
                std::string_view key;
                if (auto error = field.unescaped_key().get(key)) return error;
                json::value inner;
                if (auto error = field.value().get(inner)) return error;
                if (auto error = readWhole(inner, level + 1)) return error;
            }
            return simdjson::SUCCESS;
        }
        case json::json_type::string: return value.get_string().error();
        case json::json_type::number: return value.get_double().error();
        case json::json_type::boolean: return value.get_bool().error();
        case json::json_type::null: {
            bool null = false;
            if (auto error = value.is_null().get(null)) return error;
            return null ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
        }
    }
    return simdjson::INCORRECT_TYPE;
}

// A string field's text; false, with problem, when it is of another type or
// does not read.
bool stringField(json::value value, std::string_view key, long at, std::string_view& text,
                 ImportProblem& problem) {
    json::json_type type;
    if (auto error = value.type().get(type)) return fail(problem, at, jsonProblem(error));
    if (type != json::json_type::string) return fail(problem, at, inField("not a string", key));
    if (auto error = value.get_string().get(text)) return fail(problem, at, jsonProblem(error));
    return true;
}

bool numberField(json::value value, std::string_view key, long at, ImportProblem& problem) {
    json::json_type type;
    if (auto error = value.type().get(type)) return fail(problem, at, jsonProblem(error));
    if (type != json::json_type::number) return fail(problem, at, inField("not a number", key));
    return true;
}

// The fields of the objects each reader takes; the rest are read through
// and left.
enum class Field { start, end, weekday, minutes, hourlyRate, surchargeRate, other };

struct FieldName {
    std::string_view key;
    Field field;
};

constexpr FieldName timewarriorFields[] = {{"start", Field::start}, {"end", Field::end}};
constexpr FieldName exportFields[] = {{"start", Field::start},
                                      {"weekday", Field::weekday},
                                      {"minutes", Field::minutes},
                                      {"hourly_rate", Field::hourlyRate},
                                      {"surcharge_rate", Field::surchargeRate}};

// The field a key names, and its name. A key that holds no escape is
// compared where it stands; any other is unescaped first, which also checks
// it.
template <std::size_t count>
simdjson::error_code fieldOf(simdjson::simdjson_result<json::field>& pair,
                             const FieldName (&names)[count], Field& field,
                             std::string_view& name) {
    json::raw_json_string raw;
    if (auto error = pair.key().get(raw)) return error;
    // The input's padding makes room for the byte past each name.
    for (const FieldName& known : names) {
        if (raw.unsafe_is_equal(known.key)) {
            field = known.field;
            name = known.key;
            return simdjson::SUCCESS;
        }
    }
    std::string_view key;
    if (auto error = pair.unescaped_key().get(key)) return error;
    field = Field::other;
    name = key;
    for (const FieldName& known : names)
        if (known.key == key) field = known.field;
    return simdjson::SUCCESS;
}

// A string of length printable ASCII characters, none a backslash, read
// where it stands in the input: it is its own text, and valid JSON. Any
// other string is left to the parser.
bool plainString(json::value& value, std::size_t length, std::string_view& text) {
    const std::string_view token = value.raw_json_token();
    if (token.size() < length + 2 || token[0] != '"' || token[length + 1] != '"') return false;
    for (std::size_t i = 1; i <= length; ++i)
        if (token[i] < ' ' || token[i] > '~' || token[i] == '\\') return false;
    text = token.substr(1, length);
    return true;
}

// The array of a document, text with room bytes readable past its end;
// false, with problem, when it is something else. Without room enough for
// the parser's padding, text is copied first.
bool documentArray(json::parser& parser, std::string_view text, std::size_t room,
                   json::document& document, json::array& array, simdjson::padded_string& copy,
                   ImportProblem& problem) {
    simdjson::error_code error;
    if (room >= simdjson::SIMDJSON_PADDING) {
        error =
            parser
                .iterate(simdjson::padded_string_view(text.data(), text.size(), text.size() + room))
                .get(document);
    } else {
        copy = simdjson::padded_string(text);
        error = parser.iterate(copy).get(document);
    }
    if (error) return fail(problem, 0, jsonProblem(error));
    json::json_type type;
    if ((error = document.type().get(type))) return fail(problem, 0, jsonProblem(error));
    if (type != json::json_type::array) return fail(problem, 0, "not a JSON array");
    if ((error = document.get_array().get(array))) return fail(problem, 0, jsonProblem(error));
    return true;
}

// Nothing may follow the array.
bool documentEnds(json::document& document, ImportProblem& problem) {
    const char* at = nullptr;
    if (document.current_location().get(at) == simdjson::SUCCESS)
        return fail(problem, 0, "more after the JSON array");
    return true;
}

// An element of the array as the object it must be.
bool elementObject(simdjson::simdjson_result<json::value> item, long at, json::object& object,
                   ImportProblem& problem) {
    json::json_type type;
    if (auto error = item.type().get(type)) return fail(problem, at, jsonProblem(error));
    if (type != json::json_type::object) return fail(problem, at, "not an object");
    if (auto error = item.get_object().get(object)) return fail(problem, at, jsonProblem(error));
    return true;
}

// Local time by the zone of TZ. Each localtime_r takes a lock and searches
// the zone's table; instead the zone's offset from UTC is kept for the day
// after a time looked up, when the offset is the same at both ends of it (no
// zone moves its clocks twice in a day), and the local time worked out.
struct LocalClock {
    long long from = 1;  // the span whose offset is known, UTC seconds
    long long to = 0;
    long offset = 0;
};

bool localTimeOf(LocalClock& clock, long long utc, CivilTime& local, int& weekday) {
    if (utc < clock.from || utc > clock.to) {
        const time_t start = static_cast<time_t>(utc);
        const time_t later = static_cast<time_t>(utc + 86400);
        struct tm now, then;
        if (::localtime_r(&start, &now) == nullptr || ::localtime_r(&later, &then) == nullptr)
            return false;
        if (now.tm_gmtoff != then.tm_gmtoff) {
            clock = LocalClock{};
            local = {now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                     now.tm_hour,        now.tm_min,     now.tm_sec};
            weekday = now.tm_wday;
            return true;
        }
        clock = {utc, utc + 86400, now.tm_gmtoff};
    }
    const long long seconds = utc + clock.offset;
    const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const CalendarDate date = dateOfCalendarDay(days);
    const long long clockSeconds = seconds - days * 86400;
    local = {date.year,
             date.month,
             date.day,
             static_cast<int>(clockSeconds / 3600),
             static_cast<int>(clockSeconds / 60 % 60),
             static_cast<int>(clockSeconds % 60)};
    weekday = weekdayOfCalendarDay(days);
    return true;
}

// timewarrior's UTC time, YYYYMMDDTHHMMSSZ.
const char* timewarriorTime(std::string_view text, CivilTime& t) {
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z' ||
        !digitsValue(text.substr(0, 4), t.year, 9) || !digitsValue(text.substr(4, 2), t.month, 9) ||
        !digitsValue(text.substr(6, 2), t.day, 9) || !digitsValue(text.substr(9, 2), t.hour, 9) ||
        !digitsValue(text.substr(11, 2), t.minute, 9) ||
        !digitsValue(text.substr(13, 2), t.second, 9))
        return "not a UTC time (YYYYMMDDTHHMMSSZ)";
    if (!calendarHas(t)) return "a date the calendar lacks";
    if (!clockHas(t)) return "not a UTC time (YYYYMMDDTHHMMSSZ)";
    return nullptr;
}

}  // namespace

bool countsElements(ImportFormat format) {
    return format == ImportFormat::timewarrior || format == ImportFormat::json;
}

std::size_t importPadding() { return simdjson::SIMDJSON_PADDING; }

const char* intervalMinutes(long long seconds, int& minutes) {
    if (seconds < 0) return "an end before its start";
    if (seconds >= static_cast<long long>(tooManyMinutes) * 60 - 30)
        return "an interval of 100 hours or more";
    minutes = static_cast<int>((seconds + 30) / 60);
    return nullptr;
}

bool readImport(ImportFormat format, std::string& input, const RateSettings& rates,
                ImportedEntries& result, ImportProblem& problem) {
    switch (format) {
        case ImportFormat::timewarrior: return readTimewarrior(input, rates, result, problem);
        case ImportFormat::timeclock: return readTimeclock(input, rates, result, problem);
        case ImportFormat::csv: return readExportCsv(input, result, problem);
        case ImportFormat::json: return readExportJson(input, result, problem);
        case ImportFormat::none: break;
    }
    return fail(problem, 0, "no format");
}

bool readTimeclock(const std::string& input, const RateSettings& rates, ImportedEntries& result,
                   ImportProblem& problem) {
    Lines lines{withoutByteOrderMark(input)};
    std::string_view line;
    std::string what;
    bool open = false;
    CivilTime in, t;
    long inLine = 0;
    while (nextLine(lines, line)) {
        const TimeclockLine kind = readTimeclockLine(line, t, what);
        if (!what.empty()) return fail(problem, lines.number, what);
        if (kind == TimeclockLine::in) {
            // An i after an i: the first was never closed.
            if (open) result.stillOpen.push_back(inLine);
            open = true;
            in = t;
            inLine = lines.number;
        } else if (kind == TimeclockLine::out) {
            if (!open) return fail(problem, lines.number, "an o without an i before it");
            int minutes = 0;
            if (const char* interval = intervalMinutes(secondsOf(t) - secondsOf(in), minutes))
                return fail(problem, lines.number, interval);
            result.entries.push_back(intervalEntry(in, weekdayOf(in), minutes, rates));
            open = false;
        }
    }
    if (open) result.stillOpen.push_back(inLine);
    return true;
}

bool readExportCsv(const std::string& input, ImportedEntries& result, ImportProblem& problem) {
    static constexpr std::string_view header[] = {
        "date", "time", "weekday", "hours", "minutes", "hourly_rate", "surcharge_rate", "cost"};
    constexpr std::size_t columns = std::size(header);
    Lines lines{withoutByteOrderMark(input)};
    std::string_view line;
    std::vector<std::string> fields;
    std::size_t count = 0;
    bool headed = false;
    std::string weekday;
    while (nextLine(lines, line)) {
        if (line.empty()) continue;
        if (!csvFields(line, fields, count))
            return fail(problem, lines.number, "a quote out of place");
        if (!headed) {
            bool same = count == columns;
            for (std::size_t i = 0; same && i < columns; ++i) same = fields[i] == header[i];
            if (!same)
                return fail(problem, lines.number,
                            "not the header of marlek's CSV export (date,time,weekday,hours,"
                            "minutes,hourly_rate,surcharge_rate,cost)");
            headed = true;
            continue;
        }
        if (count != columns)
            return fail(problem, lines.number,
                        std::to_string(count) + (count == 1 ? " field" : " fields") +
                            " where the export has " + std::to_string(columns));
        CivilTime t;
        if (const char* bad = exportDate(fields[0], t))
            return fail(problem, lines.number, inField(bad, header[0], fields[0]));
        if (const char* bad = exportClock(fields[1], t))
            return fail(problem, lines.number, inField(bad, header[1], fields[1]));
        if (!bytesOfCharacters(fields[2], weekday) || !goodWeekdayName(weekday))
            return fail(problem, lines.number,
                        inField("not a name of three characters", header[2], fields[2]));
        int hours = 0, minutes = 0;
        if (!digitsValue(fields[3], hours, 9) || hours > 99)
            return fail(problem, lines.number, inField("not 0 to 99", header[3], fields[3]));
        if (!digitsValue(fields[4], minutes, 9) || minutes > 99)
            return fail(problem, lines.number, inField("not 0 to 99", header[4], fields[4]));
        LogEntry entry;
        Real cost = 0;
        if (!decimalValue(fields[5], entry.hourlyRate))
            return fail(problem, lines.number, inField("not a rate", header[5], fields[5]));
        if (!decimalValue(fields[6], entry.surchargeRate))
            return fail(problem, lines.number, inField("not a rate", header[6], fields[6]));
        if (!decimalValue(fields[7], cost))
            return fail(problem, lines.number, inField("not an amount", header[7], fields[7]));
        setStamp(entry, t);
        entry.weekdayName = weekday;
        entry.hoursOnLine = static_cast<std::uint16_t>(hours);
        entry.minutesOnLine = static_cast<std::uint16_t>(minutes);
        if (const char* bad = exportedEntryProblem(entry)) return fail(problem, lines.number, bad);
        result.entries.push_back(std::move(entry));
    }
    if (!headed) return fail(problem, 0, "empty, not even the header of marlek's CSV export");
    return true;
}

namespace {

// What the reader of one element keeps from one to the next.
struct ElementReading {
    const RateSettings* rates = nullptr;
    LocalClock clock;
    std::string weekdayBytes;
};

// One interval of timewarrior's export.
bool readIntervalElement(json::object& object, long at, ElementReading& reading,
                         ImportedEntries& result, ImportProblem& problem) {
    std::string_view start, end;
    bool hasStart = false, hasEnd = false;
    for (auto pair : object) {
        Field field;
        std::string_view key;
        json::value value;
        if (auto error = fieldOf(pair, timewarriorFields, field, key))
            return fail(problem, at, jsonProblem(error));
        if (auto error = pair.value().get(value)) return fail(problem, at, jsonProblem(error));
        if (field == Field::other) {
            if (auto error = readWhole(value, fieldLevel))
                return fail(problem, at, jsonProblem(error));
            continue;
        }
        bool& had = field == Field::start ? hasStart : hasEnd;
        if (had) return fail(problem, at, "the " + std::string(key) + " field twice");
        had = true;
        std::string_view& text = field == Field::start ? start : end;
        if (!plainString(value, 16, text) && !stringField(value, key, at, text, problem))
            return false;
    }
    if (!hasStart) return fail(problem, at, "no start field");
    CivilTime from, to;
    if (const char* bad = timewarriorTime(start, from))
        return fail(problem, at, inField(bad, "start", start));
    if (!hasEnd) {
        result.stillOpen.push_back(at);
        return true;
    }
    if (const char* bad = timewarriorTime(end, to))
        return fail(problem, at, inField(bad, "end", end));
    int minutes = 0;
    if (const char* bad = intervalMinutes(secondsOf(to) - secondsOf(from), minutes))
        return fail(problem, at, bad);
    // The stamp is the start as the local clock showed it.
    CivilTime stamp;
    int weekday = 0;
    if (!localTimeOf(reading.clock, secondsOf(from), stamp, weekday) || stamp.year > 9999)
        return fail(problem, at, inField("a local time past the year 9999", "start", start));
    if (stamp.year < firstYear)
        return fail(problem, at, inField("a local time before the year 1900", "start", start));
    result.entries.push_back(intervalEntry(stamp, weekday, minutes, *reading.rates));
    const long long seconds = secondsOf(from);
    result.startMinutes.push_back(seconds >= 0 ? seconds / 60 : (seconds - 59) / 60);
    return true;
}

// One entry of Marlek's JSON export.
bool readExportElement(json::object& object, long at, ElementReading& reading,
                       ImportedEntries& result, ImportProblem& problem) {
    std::string_view start, weekday;
    std::uint64_t minutes = 0;
    LogEntry entry;
    unsigned had = 0;
    for (auto pair : object) {
        Field field;
        std::string_view key;
        json::value value;
        if (auto error = fieldOf(pair, exportFields, field, key))
            return fail(problem, at, jsonProblem(error));
        if (auto error = pair.value().get(value)) return fail(problem, at, jsonProblem(error));
        if (field == Field::other) {
            if (auto error = readWhole(value, fieldLevel))
                return fail(problem, at, jsonProblem(error));
            continue;
        }
        const unsigned bit = 1u << static_cast<unsigned>(field);
        if ((had & bit) != 0) return fail(problem, at, "the " + std::string(key) + " field twice");
        had |= bit;
        switch (field) {
            case Field::start:
                if (!plainString(value, 16, start) && !stringField(value, key, at, start, problem))
                    return false;
                break;
            case Field::weekday:
                if (!stringField(value, key, at, weekday, problem)) return false;
                break;
            case Field::minutes: {
                if (!numberField(value, key, at, problem)) return false;
                if (value.get_uint64().get(minutes) != simdjson::SUCCESS || minutes > mostMinutes)
                    return fail(problem, at, inField("not a whole number from 0 to 5999", key));
                break;
            }
            default: {
                if (!numberField(value, key, at, problem)) return false;
                Real& rate = field == Field::hourlyRate ? entry.hourlyRate : entry.surchargeRate;
                if (auto error = value.get_double().get(rate))
                    return fail(problem, at, jsonProblem(error));
                break;
            }
        }
    }
    for (const FieldName& name : exportFields)
        if ((had & (1u << static_cast<unsigned>(name.field))) == 0)
            return fail(problem, at, "no " + std::string(name.key) + " field");
    CivilTime t;
    if (start.size() != 16 || start[10] != 'T')
        return fail(problem, at, inField("not a date and time (YYYY-MM-DDTHH:MM)", "start", start));
    if (const char* bad = exportDate(start.substr(0, 10), t))
        return fail(problem, at, inField(bad, "start", start));
    if (exportClock(start.substr(11), t) != nullptr)
        return fail(problem, at, inField("not a date and time (YYYY-MM-DDTHH:MM)", "start", start));
    if (!bytesOfCharacters(weekday, reading.weekdayBytes) || !goodWeekdayName(reading.weekdayBytes))
        return fail(problem, at, inField("not a name of three characters", "weekday", weekday));
    setStamp(entry, t);
    entry.weekdayName = reading.weekdayBytes;
    entry.hoursOnLine = static_cast<std::uint16_t>(minutes / 60);
    entry.minutesOnLine = static_cast<std::uint16_t>(minutes % 60);
    if (const char* bad = exportedEntryProblem(entry)) return fail(problem, at, bad);
    result.entries.push_back(std::move(entry));
    return true;
}

using ElementReader = bool (*)(json::object&, long, ElementReading&, ImportedEntries&,
                               ImportProblem&);

// Reads the JSON array of text, with room bytes readable past its end, an
// element at a time; elements counts them.
template <ElementReader readElement>
bool readArray(std::string_view text, std::size_t room, ElementReading& reading,
               ImportedEntries& result, ImportProblem& problem, long& elements) {
    json::parser parser;
    json::document document;
    json::array array;
    simdjson::padded_string copy;
    if (!documentArray(parser, text, room, document, array, copy, problem)) return false;
    // Room for as many elements as the text could hold, taken once: the
    // pages not used are never touched.
    result.entries.reserve(text.size() / 50);
    elements = 0;
    for (auto item : array) {
        ++elements;
        json::object object;
        if (!elementObject(item, elements, object, problem)) return false;
        if (!readElement(object, elements, reading, result, problem)) return false;
    }
    return documentEnds(document, problem);
}

// A cut of the array between two elements: the comma that ends one, the
// brace that starts the next.
struct ArrayCut {
    std::size_t comma = 0;
    std::size_t brace = 0;
    char blank = ' ';  // the one before the brace
};

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Places to cut the array of input into about parts parts read apart: at a
// line end between a comma and an opening brace, as `timew export` and
// Marlek's export put each element on a line of its own. A line end is
// never inside a JSON string, but it may be inside an element; a part cut
// there does not read, and the array is then read whole.
std::vector<ArrayCut> arrayCuts(std::string_view input, std::size_t parts) {
    std::vector<ArrayCut> cuts;
    std::size_t after = 0;
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t at = std::max(after, input.size() / parts * k);
        const std::size_t limit = std::min(input.size(), at + (std::size_t{1} << 20));
        for (; (at = input.find('\n', at)) < limit; ++at) {
            std::size_t comma = at;
            while (comma > after && isJsonBlank(input[comma - 1])) --comma;
            std::size_t brace = at;
            while (brace < input.size() && isJsonBlank(input[brace])) ++brace;
            if (comma > after && input[comma - 1] == ',' && brace < input.size() &&
                input[brace] == '{') {
                cuts.push_back({comma - 1, brace, input[brace - 1]});
                after = brace;
                break;
            }
        }
    }
    return cuts;
}

// A part of the array, read on a core of its own as an array by itself:
// the comma that ends it and the blank before the brace that starts it
// become the brackets of its own array while the parts are read.
struct ArrayPart {
    std::size_t from = 0;  // the input's bytes [from, to)
    std::size_t to = 0;
    ImportedEntries result;
    ImportProblem problem;
    long elements = 0;
    bool read = false;
};

struct ArrayReading {
    const std::string* input = nullptr;
    const RateSettings* rates = nullptr;
    std::vector<ArrayPart> parts;
};

template <ElementReader readElement>
void readArrayPart(ArrayReading& reading, std::size_t index) {
    const std::string& input = *reading.input;
    ArrayPart& part = reading.parts[index];
    ElementReading element;
    element.rates = reading.rates;
    // The parser may read past a part's end, into the next part: only
    // reading goes on while the parts are read.
    part.read = readArray<readElement>(
        std::string_view(input).substr(part.from, part.to - part.from), input.capacity() - part.to,
        element, part.result, part.problem, part.elements);
}

// The parts' entries moved to their places in the whole, on several cores,
// each part's own room let go where it was filled.
struct PartsJoining {
    std::vector<ArrayPart>* parts = nullptr;
    std::vector<std::size_t> firsts;  // each part's first place in the whole
    ImportedEntries* result = nullptr;
};

void joinPart(PartsJoining& joining, std::size_t index) {
    ImportedEntries& part = (*joining.parts)[index].result;
    const auto first = static_cast<std::ptrdiff_t>(joining.firsts[index]);
    std::move(part.entries.begin(), part.entries.end(), joining.result->entries.begin() + first);
    std::copy(part.startMinutes.begin(), part.startMinutes.end(),
              joining.result->startMinutes.begin() + first);
    std::vector<LogEntry>().swap(part.entries);
    std::vector<long long>().swap(part.startMinutes);
}

// The array of input read in parts over several cores where it is long
// enough and cut, else whole. Should a part not read, the whole array is read
// from the front, so that the problem named is the first, at its place.
template <ElementReader readElement>
bool readArrayOnCores(std::string& input, const RateSettings& rates, ImportedEntries& result,
                      ImportProblem& problem) {
    const bool timewarrior = readElement == readIntervalElement;
    const std::size_t cores = usableCores();
    const std::size_t parts = std::min(cores, input.size() / (std::size_t{256} << 10));
    const std::vector<ArrayCut> cuts =
        parts > 1 ? arrayCuts(input, parts) : std::vector<ArrayCut>{};
    if (!cuts.empty()) {
        ArrayReading reading;
        reading.input = &input;
        reading.rates = &rates;
        reading.parts.resize(cuts.size() + 1);
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            reading.parts[i].from = i > 0 ? cuts[i - 1].brace - 1 : 0;
            reading.parts[i].to = i < cuts.size() ? cuts[i].comma + 1 : input.size();
        }
        for (const ArrayCut& cut : cuts) {
            input[cut.comma] = ']';
            input[cut.brace - 1] = '[';
        }
        forEachPartBeside(
            reading.parts.size(), reading.parts.size(),
            [&](std::size_t index) { readArrayPart<readElement>(reading, index); },
            [&](std::size_t helpers) {
                if (helpers == 0) {
                    // No thread could start: the parts are read here.
                    for (std::size_t i = 0; i < reading.parts.size(); ++i)
                        readArrayPart<readElement>(reading, i);
                    return;
                }
                // The room for the whole is made while the helpers read.
                // The array was cut at line ends, each element on a line of
                // its own: the lines are about as many as the elements.
                // Each cut took a line end for its bracket.
                const std::size_t lines =
                    std::count(input.begin(), input.end(), '\n') + cuts.size() + 1;
                result.entries.resize(lines);
                if (timewarrior) result.startMinutes.resize(lines);
            });
        // Only blanks stood before each brace.
        for (const ArrayCut& cut : cuts) {
            input[cut.comma] = ',';
            input[cut.brace - 1] = cut.blank;
        }
        bool read = true;
        PartsJoining joining;
        joining.parts = &reading.parts;
        std::size_t total = 0;
        long elements = 0;
        for (const ArrayPart& part : reading.parts) {
            read = read && part.read;
            joining.firsts.push_back(total);
            for (long at : part.result.stillOpen) result.stillOpen.push_back(elements + at);
            total += part.result.entries.size();
            elements += part.elements;
        }
        if (read) {
            result.entries.resize(total);
            if (timewarrior) result.startMinutes.resize(total);
            joining.result = &result;
            forEachPart(reading.parts.size(), reading.parts.size(),
                        [&](std::size_t index) { joinPart(joining, index); });
            return true;
        }
        result = ImportedEntries{};
    }
    ElementReading element;
    element.rates = &rates;
    long elements = 0;
    return readArray<readElement>(input, input.capacity() - input.size(), element, result, problem,
                                  elements);
}

}  // namespace

bool readTimewarrior(std::string& input, const RateSettings& rates, ImportedEntries& result,
                     ImportProblem& problem) {
    // The zone of TZ, read once, before any thread asks for it.
    ::tzset();
    return readArrayOnCores<readIntervalElement>(input, rates, result, problem);
}

bool readExportJson(std::string& input, ImportedEntries& result, ImportProblem& problem) {
    return readArrayOnCores<readExportElement>(input, RateSettings{}, result, problem);
}

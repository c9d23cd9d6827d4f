/*
 * Writes log entries as a JSON array and reads such an array back. The export runs putJsonStart,
 * putJsonEntry for each entry, then putJsonEnd; the char* writers check no bounds and return the
 * new end, so their caller must provide the room. The import hands readEntryElement to
 * readArrayOnCores, which calls it for each object to check the fields and append one entry. Both
 * directions take their key names from jsonKeys.
 */
#include "cli/json_format.h"

#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "cli/json_array.h"
#include "console/code_page.h"

namespace {

// Where each key stands in jsonKeys.
enum JsonKey : std::size_t { start, weekday, minutes, hourlyRate, surchargeRate, cost };
// This catches a key added to one list alone, but not a different order, which would pair names
// with the wrong values.
static_assert(std::size(jsonKeys) == cost + 1);

// The keys read back: all but the cost, which the rates give again.
constexpr std::span<const std::string_view, cost> readKeys = std::span(jsonKeys).first<cost>();

// The most minutes on line the JSON export gives that any other way in (add,
// an interval) takes: 99:59.
constexpr std::uint64_t mostMinutes = tooManyMinutes - 1;

// "KEY": , the key's text taken from the list, a comma before all but the
// first.
char* putKey(char* at, JsonKey key) {
    const std::string_view name = jsonKeys[key];
    if (key != start) {
        *at++ = ',';
        *at++ = ' ';
    }
    *at++ = '"';
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    std::memcpy(at, "\": ", 3);
    return at + 3;
}

// What the reader of one element keeps from one to the next.
struct ElementReading {
    // Every part is read with its own copy of this struct, so threads do not share the buffer.
    std::string weekdayBytes;
};

// One entry of the export.
bool readEntryElement(json::object& object, long at, ElementReading& reading,
                      ImportedEntries& result, ImportProblem& problem) {
    std::string_view startText, weekdayText;
    std::uint64_t minutesOnLine = 0;
    LogEntry entry;
    unsigned had = 0;
    const bool fields = eachField(
        object, readKeys, at, had, problem,
        [&](std::size_t field, std::string_view key, json::value& value) {
            switch (field) {
                case start:
                    // A start such as 1992-01-03T14:05 has 16 characters and is taken where it
                    // stands. Otherwise plainString leaves the value unread, and stringField
                    // handles escapes and other types.
                    return plainString(value, 16, startText) ||
                           stringField(value, key, at, startText, problem);
                case weekday: return stringField(value, key, at, weekdayText, problem);
                case minutes:
                    if (!numberField(value, key, at, problem)) return false;
                    // get_uint64 refuses -1 and 1.5, and the bound refuses 6000. The message
                    // spells out 5999, so it must change along with mostMinutes.
                    if (value.get_uint64().get(minutesOnLine) != simdjson::SUCCESS ||
                        minutesOnLine > mostMinutes)
                        return failAt(problem, at,
                                      inField("not a whole number from 0 to 5999", key));
                    return true;
                default: {
                    if (!numberField(value, key, at, problem)) return false;
                    // readKeys leaves out the cost, so the two rates are all that get here.
                    Real& rate = field == hourlyRate ? entry.hourlyRate : entry.surchargeRate;
                    if (auto error = value.get_double().get(rate))
                        return failAt(problem, at, jsonProblem(error));
                    return true;
                }
            }
        });
    if (!fields) return false;
    // All five fields make had 31; without the weekday it is 29, and bit 1 is found clear. The
    // first key missing in list order is named.
    for (std::size_t i = 0; i < readKeys.size(); ++i)
        if ((had & (1u << i)) == 0)
            return failAt(problem, at, "no " + std::string(readKeys[i]) + " field");
    CivilTime t;
    // The length is tested first, since the index and both substr calls below rely on it.
    if (startText.size() != 16 || startText[10] != 'T')
        return failAt(
            problem, at,
            inField("not a date and time (YYYY-MM-DDTHH:MM)", jsonKeys[start], startText));
    if (const char* bad = exportDate(startText.substr(0, 10), t))
        return failAt(problem, at, inField(bad, jsonKeys[start], startText));
    if (exportClock(startText.substr(11), t) != nullptr)
        return failAt(
            problem, at,
            inField("not a date and time (YYYY-MM-DDTHH:MM)", jsonKeys[start], startText));
    // The name is converted before it is judged, because one character may take several bytes in
    // UTF-8 but takes one in code page 437.
    if (!cp437FromUtf8(weekdayText, reading.weekdayBytes) || !goodWeekdayName(reading.weekdayBytes))
        return failAt(problem, at,
                      inField("not a name of three characters", jsonKeys[weekday], weekdayText));
    setStamp(entry, t);
    entry.weekdayName = reading.weekdayBytes;
    entry.hoursOnLine = static_cast<std::uint16_t>(minutesOnLine / 60);
    entry.minutesOnLine = static_cast<std::uint16_t>(minutesOnLine % 60);
    // This needs the finished entry: a rate of 1e300 reads as a number but is refused here for its
    // cost.
    if (const char* bad = exportedEntryProblem(entry)) return failAt(problem, at, bad);
    result.entries.push_back(std::move(entry));
    return true;
}

}  // namespace

char* putJsonString(char* at, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    *at++ = '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            *at++ = '\\';
            *at++ = c;
        } else if (byte >= 0x80) {
            at = putHighByte(at, byte);
        } else if (byte < 0x20 || byte == 0x7f) {
            at = putTextAt(at, "\\u00");
            *at++ = hex[byte >> 4];
            *at++ = hex[byte & 15];
        } else {
            *at++ = c;
        }
    }
    *at++ = '"';
    return at;
}

void putJsonStart(TextOutput& out, const ExportSettings&) { putChar(out, '['); }

char* putJsonEntry(char* at, const ExportSettings&, const LogEntry& entry, int month,
                   std::int32_t cents, bool first) {
    // The comma goes before an entry, not after it, so none trails the last one.
    at = putTextAt(at, first ? "\n  {" : ",\n  {");
    at = putKey(at, start);
    *at++ = '"';
    at = putDate(at, entry.year, month, entry.day, '-');
    *at++ = 'T';
    at = putClock(at, entry.hour, entry.minute);
    *at++ = '"';
    at = putKey(at, weekday);
    at = putJsonString(at, entry.weekdayName);
    at = putKey(at, minutes);
    // 1:75 is written as 135 and comes back as 2:15.
    at = putIntegerAt(at, minutesOnLine(entry));
    at = putKey(at, hourlyRate);
    at = putShortestAt(at, entry.hourlyRate);
    at = putKey(at, surchargeRate);
    at = putShortestAt(at, entry.surchargeRate);
    at = putKey(at, cost);
    at = putCentsAt(at, cents);
    *at++ = '}';
    return at;
}

// Entries leave their last line open, so a newline precedes the bracket unless there were none,
// which gives [] on one line.
void putJsonEnd(TextOutput& out, long entries) { putText(out, entries == 0 ? "]\n" : "\n]\n"); }

bool readJson(std::string& input, const RateSettings&, ImportedEntries& result,
              ImportProblem& problem) {
    // withStarts is false because readEntryElement fills no startMinutes.
    return readArrayOnCores<readEntryElement>(input, ElementReading{}, false, result, problem);
}

#include "cli/json_format.h"

#include <cstring>
#include <iterator>

namespace {

// Where each key stands in jsonKeys.
enum JsonKey : std::size_t { start, weekday, minutes, hourlyRate, surchargeRate, cost };
static_assert(std::size(jsonKeys) == cost + 1);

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

void putJsonEnd(TextOutput& out, long entries) { putText(out, entries == 0 ? "]\n" : "\n]\n"); }

#include "cli/csv_format.h"

#include <iterator>

void putCsvStart(TextOutput& out, const ExportSettings&) {
    for (std::size_t i = 0; i < std::size(csvColumns); ++i) {
        if (i > 0) putChar(out, ',');
        putText(out, csvColumns[i]);
    }
    putText(out, "\r\n");
}

char* putCsvField(char* at, std::string_view text) {
    bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) *at++ = '"';
    for (char c : text) {
        if (c == '"') *at++ = '"';
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            at = putHighByte(at, byte);
        else
            *at++ = c;
    }
    if (quoted) *at++ = '"';
    return at;
}

char* putCsvEntry(char* at, const ExportSettings&, const LogEntry& entry, int month,
                  std::int32_t cents, bool) {
    at = putDate(at, entry.year, month, entry.day, '-');
    *at++ = ',';
    at = putClock(at, entry.hour, entry.minute);
    *at++ = ',';
    at = putCsvField(at, entry.weekdayName);
    *at++ = ',';
    at = putIntegerAt(at, entry.hoursOnLine);
    *at++ = ',';
    at = putIntegerAt(at, entry.minutesOnLine);
    *at++ = ',';
    at = putRateAt(at, entry.hourlyRate);
    *at++ = ',';
    at = putRateAt(at, entry.surchargeRate);
    *at++ = ',';
    at = putCentsAt(at, cents);
    return putTextAt(at, "\r\n");
}

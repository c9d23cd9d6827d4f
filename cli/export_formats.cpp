#include "cli/export_formats.h"

#include <chrono>
#include <string_view>

namespace {

// "1992-01-03" or, with '/', "1992/01/03".
char* putDate(char* at, int year, int month, int day, char separator) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(year), 4);
    *at++ = separator;
    at = putZeroPaddedAt(at, static_cast<unsigned>(month), 2);
    *at++ = separator;
    return putZeroPaddedAt(at, static_cast<unsigned>(day), 2);
}

char* putClock(char* at, int hour, int minute) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(hour), 2);
    *at++ = ':';
    return putZeroPaddedAt(at, static_cast<unsigned>(minute), 2);
}

int minutesOnLine(const LogEntry& entry) { return entry.hoursOnLine * 60 + entry.minutesOnLine; }

// A name read from the log as it stands, but for control characters, which
// would break a line of the journal or timeclock file, and bytes past ASCII:
// the log's are not UTF-8, and hledger refuses a whole file for one of them.
char* putPlainName(char* at, std::string_view name) {
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        *at++ = byte < ' ' || byte >= 127 ? '?' : c;
    }
    return at;
}

// A byte of the log as the character of that number, in UTF-8: the log's
// bytes are not UTF-8, and a reader that expects it (Python's csv module,
// a spreadsheet) would refuse the whole file for one of them. JSON reads
// them the same way.
char* putByteAsUtf8(char* at, char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
        *at++ = c;
    } else {
        *at++ = static_cast<char>(0xc0 | (byte >> 6));
        *at++ = static_cast<char>(0x80 | (byte & 0x3f));
    }
    return at;
}

char* putCsvField(char* at, std::string_view text) {
    bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) *at++ = '"';
    for (char c : text) {
        if (c == '"') *at++ = '"';
        at = putByteAsUtf8(at, c);
    }
    if (quoted) *at++ = '"';
    return at;
}

char* putJsonString(char* at, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    *at++ = '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            *at++ = '\\';
            *at++ = c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            // The log holds bytes, not necessarily UTF-8: each is its own character.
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

char* putCsv(char* at, const LogEntry& entry, int month, std::int32_t cents) {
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

char* putJson(char* at, const LogEntry& entry, int month, std::int32_t cents, bool first) {
    at = putTextAt(at, first ? "\n  {\"start\": \"" : ",\n  {\"start\": \"");
    at = putDate(at, entry.year, month, entry.day, '-');
    *at++ = 'T';
    at = putClock(at, entry.hour, entry.minute);
    at = putTextAt(at, "\", \"weekday\": ");
    at = putJsonString(at, entry.weekdayName);
    at = putTextAt(at, ", \"minutes\": ");
    at = putIntegerAt(at, minutesOnLine(entry));
    at = putTextAt(at, ", \"hourly_rate\": ");
    at = putShortestAt(at, entry.hourlyRate);
    at = putTextAt(at, ", \"surcharge_rate\": ");
    at = putShortestAt(at, entry.surchargeRate);
    at = putTextAt(at, ", \"cost\": ");
    at = putCentsAt(at, cents);
    *at++ = '}';
    return at;
}

char* putJournal(char* at, const ExportSettings& settings, const LogEntry& entry, int month,
                 std::int32_t cents) {
    at = putDate(at, entry.year, month, entry.day, '-');
    at = putTextAt(at, " * ");
    at = putPlainName(at, entry.weekdayName);
    *at++ = ' ';
    at = putClock(at, entry.hour, entry.minute);
    at = putTextAt(at, " on line ");
    at = putHoursAndMinutesAt(at, minutesOnLine(entry));
    at = putTextAt(at, "\n    ");
    at = putTextAt(at, settings.account);
    // Two blanks at least part an account from its amount.
    at = putTextAt(at, "  $");
    at = putCentsAt(at, cents);
    at = putTextAt(at, "\n    ");
    at = putTextAt(at, settings.against);
    return putTextAt(at, "\n\n");
}

char* putTimeclock(char* at, const ExportSettings& settings, const LogEntry& entry, int month) {
    using namespace std::chrono;
    at = putTextAt(at, "i ");
    at = putDate(at, entry.year, month, entry.day, '/');
    *at++ = ' ';
    at = putClock(at, entry.hour, entry.minute);
    at = putTextAt(at, ":00 ");
    at = putTextAt(at, settings.account);
    // With one blank hledger would take the description as part of the account.
    at = putTextAt(at, "  ");
    at = putPlainName(at, entry.weekdayName);
    *at++ = ' ';
    at = putHoursAndMinutesAt(at, minutesOnLine(entry));
    // Out at the stamp plus the time on line, on a later day past midnight.
    int end = entry.hour * 60 + entry.minute + minutesOnLine(entry);
    int endDay = entry.day;
    int endMonth = month;
    int endYear = entry.year;
    if (end >= 24 * 60) {
        const sys_days start{year_month_day{std::chrono::year(entry.year),
                                            std::chrono::month(static_cast<unsigned>(month)),
                                            std::chrono::day(entry.day)}};
        const year_month_day later{start + days(end / (24 * 60))};
        endYear = static_cast<int>(later.year());
        endMonth = static_cast<int>(static_cast<unsigned>(later.month()));
        endDay = static_cast<int>(static_cast<unsigned>(later.day()));
    }
    at = putTextAt(at, "\no ");
    at = putDate(at, endYear, endMonth, endDay, '/');
    *at++ = ' ';
    at = putClock(at, end % (24 * 60) / 60, end % 60);
    return putTextAt(at, ":00\n");
}

}  // namespace

ExportSettings exportSettingsOf(ExportFormat format, const std::string& account,
                                const std::string& against) {
    ExportSettings settings;
    settings.format = format;
    settings.account = !account.empty()                    ? account
                       : format == ExportFormat::timeclock ? defaultTimeAccount
                                                           : defaultAccount;
    settings.against = against.empty() ? defaultAgainst : against;
    return settings;
}

void putExportStart(TextOutput& out, const ExportSettings& settings) {
    if (settings.format == ExportFormat::csv)
        putText(out, "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n");
    else if (settings.format == ExportFormat::json)
        putChar(out, '[');
}

void putExportEnd(TextOutput& out, const ExportSettings& settings, long entries) {
    if (settings.format == ExportFormat::json) putText(out, entries == 0 ? "]\n" : "\n]\n");
}

void putExportEntry(TextOutput& out, const ExportSettings& settings, const LogEntry& entry,
                    int month, std::int32_t cents, bool first) {
    // Room for the longest line: two rates at their longest, names escaped
    // six bytes a byte, the accounts, and the numbers.
    std::size_t longest = 2 * rateRoom + 6 * (entry.weekdayName.size() + entry.monthName.size()) +
                          settings.account.size() + settings.against.size() + 256;
    char* at = room(out, longest);
    switch (settings.format) {
        case ExportFormat::csv: at = putCsv(at, entry, month, cents); break;
        case ExportFormat::json: at = putJson(at, entry, month, cents, first); break;
        case ExportFormat::journal: at = putJournal(at, settings, entry, month, cents); break;
        case ExportFormat::timeclock: at = putTimeclock(at, settings, entry, month); break;
        case ExportFormat::none: break;
    }
    advance(out, at);
}

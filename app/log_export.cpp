/*
 * Writes the log entries of a date range as CSV, JSON, a journal or a timeclock file. runExport
 * settles the format and account names once, then passes each entry from the scan to the writer
 * for that format, between an opening and a closing text that only some formats have. Everything
 * is gathered in one TextOutput, which is flushed whenever it grows large and once more at the
 * end. The caller of the single pieces must keep the same order: start, entries, end.
 */
#include "app/log_export.h"

#include <charconv>
#include <chrono>
#include <string_view>

#include "app/log_scan.h"

namespace {

// "1992-01-03" or, with '/', "1992/01/03".
void putDate(TextOutput& out, int year, int month, int day, char separator) {
    putZeroPadded(out, year, 4);
    putChar(out, separator);
    putZeroPadded(out, month, 2);
    putChar(out, separator);
    putZeroPadded(out, day, 2);
}

void putClock(TextOutput& out, int hour, int minute) {
    putZeroPadded(out, hour, 2);
    putChar(out, ':');
    putZeroPadded(out, minute, 2);
}

int minutesOnLine(const LogEntry& entry) { return entry.hoursOnLine * 60 + entry.minutesOnLine; }

// A name read from the log as it stands, but for control characters, which
// would break a line of the journal or timeclock file.
void putPlainName(TextOutput& out, std::string_view name) {
    // The cast matters where char is signed: a byte such as 0xe9 would be negative there, pass for
    // a control character and come out as a question mark.
    for (char c : name) putChar(out, static_cast<unsigned char>(c) < ' ' || c == 127 ? '?' : c);
}

void putCsvField(TextOutput& out, std::string_view text) {
    // Quotes are added only when the text holds a comma, a quote or a line break. A quote inside
    // is doubled, so a"b is written as "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return putText(out, text);
    putChar(out, '"');
    for (char c : text) {
        if (c == '"') putChar(out, '"');
        putChar(out, c);
    }
    putChar(out, '"');
}

void putJsonString(TextOutput& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    putChar(out, '"');
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            putChar(out, '\\');
            putChar(out, c);
        } else if (byte < 0x20 || byte >= 0x7f) {
            // The log holds bytes, not necessarily UTF-8: each is its own character.
            putText(out, "\\u00");
            putChar(out, hex[byte >> 4]);
            putChar(out, hex[byte & 15]);
        } else {
            putChar(out, c);
        }
    }
    putChar(out, '"');
}

// The shortest JSON number that reads back as value.
void putJsonNumber(TextOutput& out, Real value) {
    char digits[64];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    // to_chars writes no terminating null, so the length has to come from the end pointer it
    // returns.
    putText(out, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void putCsv(TextOutput& out, const LogEntry& entry, int month, std::int32_t cents) {
    putDate(out, entry.year, month, entry.day, '-');
    putChar(out, ',');
    putClock(out, entry.hour, entry.minute);
    putChar(out, ',');
    putCsvField(out, entry.weekdayName);
    putChar(out, ',');
    putInteger(out, entry.hoursOnLine);
    putChar(out, ',');
    putInteger(out, entry.minutesOnLine);
    putChar(out, ',');
    putRate(out, entry.hourlyRate);
    putChar(out, ',');
    putRate(out, entry.surchargeRate);
    putChar(out, ',');
    putCents(out, cents);
    putText(out, "\r\n");
}

void putJson(TextOutput& out, const LogEntry& entry, int month, std::int32_t cents, bool first) {
    // The comma stands before each entry but the first, not after each one, so no entry needs to
    // know whether it is the last and the array never ends in a stray comma.
    putText(out, first ? "\n  {\"start\": \"" : ",\n  {\"start\": \"");
    putDate(out, entry.year, month, entry.day, '-');
    putChar(out, 'T');
    putClock(out, entry.hour, entry.minute);
    putText(out, "\", \"weekday\": ");
    putJsonString(out, entry.weekdayName);
    putText(out, ", \"minutes\": ");
    putInteger(out, minutesOnLine(entry));
    putText(out, ", \"hourly_rate\": ");
    putJsonNumber(out, entry.hourlyRate);
    putText(out, ", \"surcharge_rate\": ");
    putJsonNumber(out, entry.surchargeRate);
    putText(out, ", \"cost\": ");
    putCents(out, cents);
    putChar(out, '}');
}

void putJournal(TextOutput& out, const ExportSettings& settings, const LogEntry& entry, int month,
                std::int32_t cents) {
    putDate(out, entry.year, month, entry.day, '-');
    putText(out, " * ");
    putPlainName(out, entry.weekdayName);
    putChar(out, ' ');
    putClock(out, entry.hour, entry.minute);
    putText(out, " on line ");
    putHoursAndMinutes(out, minutesOnLine(entry));
    putText(out, "\n    ");
    putText(out, settings.account);
    // Two blanks at least part an account from its amount.
    putText(out, "  $");
    putCents(out, cents);
    putText(out, "\n    ");
    // This second account is given no amount: journal readers infer the one that balances the
    // transaction, here the cost with its sign reversed. The empty line after it ends the
    // transaction.
    putText(out, settings.against);
    putText(out, "\n\n");
}

void putTimeclock(TextOutput& out, const ExportSettings& settings, const LogEntry& entry, int month) {
    using namespace std::chrono;
    putText(out, "i ");
    putDate(out, entry.year, month, entry.day, '/');
    putChar(out, ' ');
    putClock(out, entry.hour, entry.minute);
    putText(out, ":00 ");
    putText(out, settings.account);
    // With one blank hledger would take the description as part of the account.
    putText(out, "  ");
    putPlainName(out, entry.weekdayName);
    putChar(out, ' ');
    putHoursAndMinutes(out, minutesOnLine(entry));
    // Out at the stamp plus the time on line, on a later day past midnight.
    int end = entry.hour * 60 + entry.minute + minutesOnLine(entry);
    // Whole days are added to a calendar day count, so an entry that runs past midnight carries
    // over month and year ends. Starting at 23:30 with 90 minutes on line, end is 1410 + 90 =
    // 1500, which is one day and 60 minutes.
    const sys_days start{year_month_day{std::chrono::year(entry.year), std::chrono::month(static_cast<unsigned>(month)),
                                        std::chrono::day(entry.day)}};
    const year_month_day endDay{start + days(end / (24 * 60))};
    putText(out, "\no ");
    putDate(out, static_cast<int>(endDay.year()), static_cast<int>(static_cast<unsigned>(endDay.month())),
            static_cast<int>(static_cast<unsigned>(endDay.day())), '/');
    putChar(out, ' ');
    // What remains within the last day: 1500 leaves 60 minutes, written as 01:00.
    putClock(out, end % (24 * 60) / 60, end % 60);
    putText(out, ":00\n");
}

}  // namespace

ExportSettings exportSettingsOf(const CommandLine& line) {
    ExportSettings settings;
    settings.format = line.format;
    // An account named on the command line wins for every format; without one, timeclock has a
    // default of its own and the other formats share another.
    settings.account = !line.account.empty()                    ? line.account
                       : line.format == ExportFormat::timeclock ? defaultTimeAccount
                                                                : defaultAccount;
    settings.against = line.against.empty() ? defaultAgainst : line.against;
    return settings;
}

void putExportStart(TextOutput& out, const ExportSettings& settings) {
    if (settings.format == ExportFormat::csv)
        putText(out, "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n");
    else if (settings.format == ExportFormat::json)
        putChar(out, '[');
}

void putExportEnd(TextOutput& out, const ExportSettings& settings, long entries) {
    // With no entries the bracket closes at once, giving [] on one line. Otherwise a line break
    // comes first, because putJson leaves the last entry's line open.
    if (settings.format == ExportFormat::json) putText(out, entries == 0 ? "]\n" : "\n]\n");
}

void putExportEntry(TextOutput& out, const ExportSettings& settings, const LogEntry& entry, int month,
                    std::int32_t cents, bool first) {
    // The flag for the first entry matters to JSON alone, and the timeclock form leaves out the
    // cost, as it records time only.
    switch (settings.format) {
        case ExportFormat::csv: return putCsv(out, entry, month, cents);
        case ExportFormat::json: return putJson(out, entry, month, cents, first);
        case ExportFormat::journal: return putJournal(out, settings, entry, month, cents);
        case ExportFormat::timeclock: return putTimeclock(out, settings, entry, month);
        case ExportFormat::none: return;
    }
}

int runExport(const CommandLine& line) {
    ExportSettings settings = exportSettingsOf(line);
    TextOutput out;
    // The space reserved is twice the size at which the loop flushes, so an entry that carries the
    // text past that mark still fits without the buffer growing.
    out.text.reserve(1 << 21);
    LogScan scan;
    scan.output = &out;
    openLogScan(scan, line.range);
    putExportStart(out, settings);
    long written = 0;
    while (nextLogEntry(scan)) {
        putExportEntry(out, settings, scan.entry, scan.month, scan.cents, written == 0);
        ++written;
        // Gathered text goes out in large pieces.
        if (out.text.size() >= (1 << 20)) flushOutput(out);
    }
    closeLogScan(scan);
    // The closing text must be added before the last flush, which also writes out whatever stayed
    // below the loop's flush size.
    putExportEnd(out, settings, written);
    flushOutput(out);
    return 0;
}

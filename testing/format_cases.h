#pragma once
// What the tests of the formats share: entries as an export's text, made
// through a format's row as the export makes it, and a text read through an
// import format's row, as the log lines it makes. The formats' cases live
// beside each format (cli/csv_format_test.cpp and so on).

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/export_formats.h"
#include "cli/import_formats.h"
#include "store/calendar.h"
#include "store/charges.h"
#include "store/log_file.h"
#include "testing/example_log_entries.h"
#include "testing/row_named.h"

inline LogEntry entryAt(const char* weekday, const char* month, int year, int day, int hour,
                        int minute, int hours, int minutes, Real hourly = 12.5,
                        Real surcharge = 0.3) {
    return logEntryOf({.weekday = weekday,
                       .day = day,
                       .month = month,
                       .year = year,
                       .hour = hour,
                       .minute = minute,
                       .hoursOnLine = hours,
                       .minutesOnLine = minutes,
                       .hourlyRate = hourly,
                       .surchargeRate = surcharge});
}

struct Exported {
    LogEntry entry;
    int month;
    std::int32_t cents;
};

inline std::string exported(std::string_view name, const std::vector<Exported>& entries,
                            const char* account = "", const char* against = "") {
    const ExportFormat& format = rowNamed(exportFormats, name);
    ExportSettings settings = exportSettingsOf(format, account, against);
    TextOutput out{{}, 0, -1};
    putExportStart(out, settings);
    bool first = true;
    // The timeclock's accounts put in once all are written, as a part of
    // the log's are.
    TimeclockAccounts accounts;
    std::vector<std::size_t> ends;
    std::vector<int> numbers;
    const std::size_t from = out.used;
    for (const Exported& e : entries) {
        putExportEntry(out, settings, e.entry, e.month, e.cents, first);
        first = false;
        ends.push_back(out.used);
        numbers.push_back(timeclockAccount(accounts, e.entry, e.month));
    }
    if (format.sessions)
        putTimeclockAccounts(out, settings, from, ends.data(), numbers.data(), ends.size());
    putExportEnd(out, settings, static_cast<long>(entries.size()));
    return std::string(written(out));
}

// The example entry, one past midnight, one past the year's end, odd rates.
// clang-format off
inline const std::vector<Exported> exampleExports = {
    {entryAt("FRI", "JAN", 1992, 3, 14, 5, 1, 30), 1, 1920},
    {entryAt("SUN", "DEC", 2026, 20, 23, 50, 1, 30), 12, 1920},
    {entryAt("THU", "DEC", 2026, 31, 23, 0, 1, 75), 12, 2880},
    {entryAt("MON", "FEB", 2024, 28, 23, 59, 99, 99, 0.125, 0), 2, 1262},
};
// clang-format on

// Entries as the export in format writes them, each at its own month and
// cost.
inline std::string exportOf(std::string_view format, const std::vector<LogEntry>& entries) {
    std::vector<Exported> exports;
    for (const LogEntry& entry : entries)
        exports.push_back({entry, monthNumber(entry.monthName), entryCents(entry)});
    return exported(format, exports);
}

// Rates that are not the defaults, so that a reader that ignores them shows.
inline RateSettings testRates() {
    RateSettings rates;
    rates.hourlyRate = 9.99;
    rates.surchargeRate = 0.05;
    return rates;
}

// The entries a reader gave, as the log lines they make, or its problem.
struct Reading {
    bool read = false;
    std::vector<std::string> lines;
    std::vector<long> stillOpen;
    ImportProblem problem;
};

// The entries read, in the format named, as the log lines they make, or
// the problem.
inline Reading reading(std::string_view format, std::string input) {
    ImportedEntries result;
    Reading r;
    r.read = rowNamed(importFormats, format).read(input, testRates(), result, r.problem);
    for (const LogEntry& entry : result.entries) r.lines.push_back(logLineText(entry));
    r.stillOpen = result.stillOpen;
    return r;
}

// A text that a format's reader refuses: where it stops (the line or
// element, 0 for the whole) and what it says.
struct Refusal {
    std::string input;
    long at;
    const char* what;
};

inline void expectRefusals(std::string_view format, std::span<const Refusal> cases) {
    for (const Refusal& c : cases) {
        Reading r = reading(format, c.input);
        EXPECT_FALSE(r.read) << c.input;
        EXPECT_EQ(r.problem.at, c.at) << c.input;
        EXPECT_EQ(r.problem.what, c.what) << c.input;
    }
}

inline std::string lineAt(ExampleEntry e) {
    e.hourlyRate = 9.99;
    e.surchargeRate = 0.05;
    return logLineOf(e);
}

// Entries that the export writes in every way it can: odd names, odd rates,
// minutes past 59, the longest time on line.
inline std::vector<LogEntry> exportedEntries() {
    // clang-format off
    const ExampleEntry examples[] = {
        {},
        {.weekday = "SUN", .day = 20, .month = "DEC", .year = 2026, .hour = 23, .minute = 50},
        {.weekday = "THU", .day = 31, .month = "DEC", .year = 2026, .hour = 23, .minute = 0, .hoursOnLine = 1, .minutesOnLine = 75},
        {.weekday = "MON", .day = 28, .month = "FEB", .year = 2024, .hour = 23, .minute = 59, .hoursOnLine = 99, .minutesOnLine = 99, .hourlyRate = 0.125, .surchargeRate = 0},
        {.weekday = "A,B", .hour = 1, .minute = 2, .hoursOnLine = 0, .minutesOnLine = 5, .hourlyRate = -2, .surchargeRate = 1e-3},
        {.weekday = "a\"b", .hoursOnLine = 0, .minutesOnLine = 0, .hourlyRate = 9.99, .surchargeRate = 0.0000001},
        {.weekday = "\xe9T\xff", .day = 29, .month = "FEB", .year = 2000, .hour = 0, .minute = 0, .hourlyRate = 123456.789, .surchargeRate = 1.0 / 3},
        {.weekday = "\x01\\ ", .hoursOnLine = 0, .minutesOnLine = 1},
    };
    // clang-format on
    std::vector<LogEntry> entries;
    for (const ExampleEntry& e : examples) entries.push_back(logEntryOf(e));
    return entries;
}

inline std::vector<std::string> linesOf(const std::vector<LogEntry>& entries) {
    std::vector<std::string> lines;
    for (const LogEntry& entry : entries) lines.push_back(logLineText(entry));
    return lines;
}

// count arrays, one in the other.
inline std::string nested(int count) { return std::string(count, '[') + std::string(count, ']'); }

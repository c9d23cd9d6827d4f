#pragma once
// Helpers shared by the browser's tests: log lines and tables made in
// memory, and the painted list. Screens are painted with
// testing/expected_screen.h, files go through testing/scratch_directory.h.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "browser/browser_screen.h"
#include "browser/browser_table.h"
#include "console/screen.h"
#include "testing/example_entries.h"
#include "testing/expected_screen.h"

namespace browser_test {

// Log line n in the writer's own form: day n of January 1992 at 14:05 at the
// default rates, n minutes on line, so entry n costs n x 12.80 / 60 rounded
// to cents.
inline std::string logLine(int n) {
    return logLineOf({.day = n, .hoursOnLine = 0, .minutesOnLine = n});
}

inline BrowserEntry makeEntry(int hour, int minute, const char* weekday, int day, const char* month,
                              int year, int hoursOnLine, int minutesOnLine, Real cost) {
    BrowserEntry row;
    CompactEntry& e = row.entry;
    e.hour = static_cast<std::uint16_t>(hour);
    e.minute = static_cast<std::uint16_t>(minute);
    setShortName(e.weekdayName, weekday);
    e.day = static_cast<std::uint16_t>(day);
    setShortName(e.monthName, month);
    e.year = static_cast<std::uint16_t>(year);
    e.hoursOnLine = static_cast<std::uint16_t>(hoursOnLine);
    e.minutesOnLine = static_cast<std::uint16_t>(minutesOnLine);
    e.hourlyRate = 12.5;
    e.surchargeRate = 0.3;
    row.cost = cost;
    return row;
}

// Entry i costs i dollars and (i mod 7) cents, so every run of entries has
// its own total; the day of the month tells the entries apart on screen.
inline std::int64_t centsOfEntry(int i) { return 100 * i + i % 7; }

inline BrowserTable tableOf(int count) {
    BrowserTable table;
    for (int i = 1; i <= count; ++i) {
        table.entries.push_back(makeEntry(i % 24, i % 60, "MON", 1 + i % 28, "JAN", 1992, i % 10,
                                          i % 60, static_cast<Real>(centsOfEntry(i)) / 100));
    }
    table.entryCount = count;
    return table;
}

// What drawBrowserList should show: entry topIndex + j on row 16 + j, light
// cyan when selected, green otherwise; blanks elsewhere.
inline void paintList(ExpectedScreen& e, const BrowserTable& table, int topIndex,
                      const std::string& total) {
    for (int j = 0; j < 6; ++j) {
        const int i = topIndex + j;
        if (i >= 1 && i <= table.entryCount) {
            const BrowserEntry& entry = entryAt(table, i);
            paint(e, 19, 16 + j, formatBrowserRow(entry), entry.entry.selected ? 11 : 2, 0);
        }
    }
    paint(e, 49, 23, total, 2, 0);
}

}  // namespace browser_test

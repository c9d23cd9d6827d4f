#pragma once
// The browser row of an entry: its time of day, weekday, date, time on line
// and cost in one line, 43 characters for the usual values. The browser shows
// it on screen and on paper, and the subcommands name entries by it.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/log_file.h"
#include "store/real.h"

// What the row shows of an entry.
struct BrowserRowFields {
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::string_view weekdayName;
    std::uint16_t day = 0;
    std::string_view monthName;
    std::uint16_t year = 0;
    std::uint16_t hoursOnLine = 0;
    std::uint16_t minutesOnLine = 0;
    Real cost = 0;
};

// " 01:07p   MON 07 JAN 91   01:30   $  19.20 ". Values beyond the usual
// ranges (a year from 2100, 100 hours on line, 10,000 dollars) lengthen it.
std::string browserRow(const BrowserRowFields& fields);
// A log entry's row: its names as their first three letters, its cost its
// charge in whole cents, as the browser's table holds them.
std::string browserRow(const LogEntry& entry);

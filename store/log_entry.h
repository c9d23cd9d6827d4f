#pragma once
// One entry of the log, as every reader and writer of MARLEK.DAT holds it,
// and what makes a line unreadable.

#include <cstdint>
#include <string>

#include "store/real.h"

struct LogEntry {
    std::string weekdayName;  // "SUN" to "SAT"
    std::string monthName;    // "JAN" to "DEC"
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t day = 0;
    std::uint16_t year = 0;
    std::uint16_t hoursOnLine = 0;
    std::uint16_t minutesOnLine = 0;
    Real hourlyRate = 0;
    Real surchargeRate = 0;
};

// What makes a line unreadable, for a message that points at it.
struct LogLineFault {
    const char* field =
        "";  // "hour", "minute", "day", "year", "hours", "minutes", "hourly rate", "surcharge rate"
             // or, for a date that cannot be told (store/entry_date.h), "month" too
    // "missing", "not a number", "out of range"; for a date, "not a month
    // name", "not a day of its month", "not an hour of the day", "not a
    // minute of the hour"
    const char* problem = "";
    // the reader that refused it: "readInteger" or "readReal"; "readLogLine"
    // for a date
    const char* operation = "";
};

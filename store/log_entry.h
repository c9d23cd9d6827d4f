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
    const char* problem = "";    // "missing", "not a number", "out of range"
    const char* operation = "";  // the reader that refused it: "readInteger" or "readReal"
};

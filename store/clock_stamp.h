#pragma once
// The date and time at which the program was started: taken once, stamped on
// every entry recorded in the run, and the month whose total is shown.

#include <cstdint>
#include <string>

struct ClockStamp {
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t year = 0;
    std::uint16_t day = 0;
    std::string monthName;    // "JAN" to "DEC"
    std::string weekdayName;  // "SUN" to "SAT"
};

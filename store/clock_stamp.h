#pragma once
// The date and time at which the program was started: taken once, stamped on
// every entry recorded in the run, and the month whose total is shown.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct ClockStamp {
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t year = 0;
    std::uint16_t day = 0;
    std::string monthName;    // "JAN" to "DEC"
    std::string weekdayName;  // "SUN" to "SAT"
};

// The names of the months, January first: the clock's, the log's and the
// ordering key's alike.
inline constexpr std::array<std::string_view, 12> monthNames = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// "JAN" to "DEC" for 1 to 12; empty for any other number.
std::string monthNameOf(int month);
// "SUN" to "SAT" for 0 to 6, and "SUN" again for 7; empty otherwise.
std::string weekdayNameOf(int weekday);

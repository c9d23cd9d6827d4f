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

// The calendar, for dates typed or read from other tools: a date as its
// day number, days from 1970-01-01 (negative before), and back.
struct CalendarDate {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;
};
std::int64_t calendarDay(int year, int month, int day);
CalendarDate dateOfCalendarDay(std::int64_t day);
// Whether the calendar has the date: a month 1 to 12 and a day of that month.
bool isCalendarDate(int year, int month, int day);
// 0 (Sunday) to 6 (Saturday), as weekdayNameOf takes it.
int weekdayOfCalendarDay(std::int64_t day);

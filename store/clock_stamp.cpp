/*
 * Turns month and weekday numbers into the short names of a stamp, and dates into a count of days
 * from 1 January 1970 and back. The name lookups answer a number out of range with an empty
 * string, while calendarDay takes its date unchecked, so a doubtful date goes through
 * isCalendarDate first.
 */
#include "store/clock_stamp.h"

#include <array>
#include <chrono>
#include <cstddef>

namespace {

// The clock may count Sunday as 7 as well as 0.
constexpr std::array<const char*, 8> weekdayNames = {"SUN", "MON", "TUE", "WED",
                                                     "THU", "FRI", "SAT", "SUN"};

}  // namespace

std::string monthNameOf(int month) {
    if (month < 1 || month > 12) return "";
    return std::string(monthNames[static_cast<std::size_t>(month - 1)]);
}

std::string weekdayNameOf(int weekday) {
    if (weekday < 0 || weekday > 7) return "";
    return weekdayNames[static_cast<std::size_t>(weekday)];
}

namespace {

std::chrono::year_month_day civilDate(int year, int month, int day) {
    return {std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
            std::chrono::day(static_cast<unsigned>(day))};
}

}  // namespace

// A day past its month's end runs on into the next month: 1992, 2, 30 counts as 1 March.
std::int64_t calendarDay(int year, int month, int day) {
    return std::chrono::sys_days{civilDate(year, month, day)}.time_since_epoch().count();
}

CalendarDate dateOfCalendarDay(std::int64_t day) {
    const std::chrono::year_month_day date{
        std::chrono::sys_days{std::chrono::days(static_cast<int>(day))}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

bool isCalendarDate(int year, int month, int day) {
    // Tested before the casts, because chrono's month and day are only sure to hold values up to
    // 255.
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    return civilDate(year, month, day).ok();
}

int weekdayOfCalendarDay(std::int64_t day) {
    return static_cast<int>(std::chrono::weekday{
        std::chrono::sys_days{std::chrono::days(static_cast<int>(
            day))}}.c_encoding());
}

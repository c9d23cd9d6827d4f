#pragma once
// The calendar: the names of the months and weekdays as the clock and the
// log spell them, dates in calendar order, the one numbering of days that
// every count of days uses (the ordering key, the end of a timeclock entry,
// the times of other tools), the key that keeps the log in date order, and
// the one reader of a date typed or written as YYYY-MM-DD.

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/log_entry.h"
#include "store/real.h"

// The names of the months, January first: the clock's, the log's and the
// ordering key's alike.
inline constexpr std::array<std::string_view, 12> monthNames = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// 1 to 12 for "JAN" to "DEC", 0 for anything else.
int monthNumber(std::string_view text);
// "JAN" to "DEC" for 1 to 12; empty for any other number.
std::string monthNameOf(int month);
// The month named in a line is the wanted one: three letters compared
// without a call, since most lines are of other months.
inline bool sameMonthName(std::string_view name, std::string_view wanted) {
    if (name.size() == 3 && wanted.size() == 3)
        return name[0] == wanted[0] && name[1] == wanted[1] && name[2] == wanted[2];
    return name == wanted;
}
// "SUN" to "SAT" for 0 to 6, and "SUN" again for 7; empty otherwise.
std::string weekdayNameOf(int weekday);

// A date as its day number: days from 1 January 1970 (negative before) in
// the Gregorian calendar, leap days where it puts them, for years -40000 to
// 65535. Every line of the log asks for its key, so the number is worked out
// here rather than through std::chrono, whose year stops at 32767. A day
// outside its month counts on from the month's first (day 0 is the last of
// the month before) and month 0 is December of the year before, as the key
// of a line of no known month takes them.
constexpr std::int64_t calendarDay(int year, int month, int day) {
    // Neri and Schneider's count in unsigned arithmetic, the year taken from
    // 1 March and moved on by 40,000 years (a whole number of 400-year
    // cycles) so that it never goes below nought; 1 January 1970 falls on
    // day 15,329,168 of it.
    const std::uint32_t beforeMarch = month <= 2 ? 1 : 0;
    const std::uint32_t marchYear = static_cast<std::uint32_t>(year) + 40000 - beforeMarch;
    const std::uint32_t marchMonth = static_cast<std::uint32_t>(month) + 12 * beforeMarch;
    const std::uint32_t century = marchYear / 100;
    const std::uint32_t yearDays = 1461 * marchYear / 4 - century + century / 4;
    const std::uint32_t monthDays = (979 * marchMonth - 2919) / 32;
    const std::uint32_t days = yearDays + monthDays + static_cast<std::uint32_t>(day) - 1;
    return static_cast<std::int32_t>(days - 15329168);
}

// Dates compare in calendar order.
struct CalendarDate {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;
    auto operator<=>(const CalendarDate&) const = default;
};
CalendarDate dateOfCalendarDay(std::int64_t day);
// Whether the calendar has the date: a month 1 to 12 and a day of that month.
bool isCalendarDate(int year, int month, int day);
// 0 (Sunday) to 6 (Saturday), as weekdayNameOf takes it.
int weekdayOfCalendarDay(std::int64_t day);

// "YYYY-MM-DD" read into date: four digits, two and two, with dashes
// between; a date of that form that the calendar lacks is told apart.
enum class DateReading { date, notADate, notInCalendar };
DateReading readDate(std::string_view text, CalendarDate& date);

// Calendar days since 1 January 1989 plus the fraction of the day: real
// calendar days, so the 31st comes before the 1st of the next month and a
// year before 1989 before every later one.
inline Real computeChronoKey(int year, int month, int day, int hour, int minute) {
    constexpr std::int64_t firstDay = calendarDay(1989, 1, 1);
    const auto dayNumber = static_cast<std::int32_t>(calendarDay(year, month, day) - firstDay);
    const Real fraction = (hour + minute / Real{60}) / 24;
    return dayNumber + fraction;
}
// The ordering key of an entry whose month number is month.
inline Real entryChronoKey(const LogEntry& entry, int month) {
    return computeChronoKey(entry.year, month, entry.day, entry.hour, entry.minute);
}

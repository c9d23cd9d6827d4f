/*
 * Turns a UTC time into local date, time of day and weekday, asking the C library only when the
 * time lies outside the span the clock holds. Inside that span the kept offset and day arithmetic
 * do the work.
 */
#include "cli/civil_time.h"

#include <time.h>

bool localTimeOf(LocalClock& clock, long long utc, CivilTime& local, int& weekday) {
    if (utc < clock.from || utc > clock.to) {
        const time_t start = static_cast<time_t>(utc);
        const time_t later = static_cast<time_t>(utc + 86400);
        struct tm now, then;
        if (::localtime_r(&start, &now) == nullptr || ::localtime_r(&later, &then) == nullptr)
            return false;
        // The offset changes within the coming day, so none is kept: the emptied clock makes the
        // next call look up again.
        if (now.tm_gmtoff != then.tm_gmtoff) {
            clock = LocalClock{};
            local = {now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                     now.tm_hour,        now.tm_min,     now.tm_sec};
            weekday = now.tm_wday;
            return true;
        }
        clock = {utc, utc + 86400, now.tm_gmtoff};
    }
    const long long seconds = utc + clock.offset;
    // Rounds down before 1970 too: second -1 gives day -1 and 86399 seconds of it, 23:59:59.
    const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const CalendarDate date = dateOfCalendarDay(days);
    const long long clockSeconds = seconds - days * 86400;
    local = {date.year,
             date.month,
             date.day,
             static_cast<int>(clockSeconds / 3600),
             static_cast<int>(clockSeconds / 60 % 60),
             static_cast<int>(clockSeconds % 60)};
    weekday = weekdayOfCalendarDay(days);
    return true;
}

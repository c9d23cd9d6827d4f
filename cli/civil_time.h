#pragma once
// Dates and times of day as the files the import reads give them, and the
// local clock that shows a UTC time: the zone of TZ, its offset from UTC
// kept while it holds.

#include <cstdint>

#include "store/calendar.h"

struct CivilTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

inline std::int64_t daysOf(const CivilTime& t) { return calendarDay(t.year, t.month, t.day); }

inline bool calendarHas(const CivilTime& t) { return isCalendarDate(t.year, t.month, t.day); }

inline bool clockHas(const CivilTime& t) {
    return t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

// Seconds since 1970 with t read as UTC. Two local times of a timeclock
// file lie apart by the difference of their clocks, as hledger takes it.
inline long long secondsOf(const CivilTime& t) {
    return static_cast<long long>(daysOf(t)) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// 0 for Sunday.
inline int weekdayOf(const CivilTime& t) { return weekdayOfCalendarDay(daysOf(t)); }

// Local time by the zone of TZ. Each localtime_r takes a lock and searches
// the zone's table; instead the zone's offset from UTC is kept for the day
// after a time looked up, when the offset is the same at both ends of it (no
// zone moves its clocks twice in a day), and the local time worked out. A
// reader on a core of its own keeps a clock of its own, after tzset.
struct LocalClock {
    long long from = 1;  // the span whose offset is known, UTC seconds
    long long to = 0;
    long offset = 0;
};

// The local time and weekday of utc, seconds since 1970; false when the C
// library cannot tell it.
bool localTimeOf(LocalClock& clock, long long utc, CivilTime& local, int& weekday);

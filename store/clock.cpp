#include "store/clock.h"

#include "store/calendar.h"

namespace {

std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return parts;
}

}  // namespace

void fillClockStamp(ClockStamp& stamp, const std::tm& timeRead, const std::tm& dateRead) {
    stamp.hour = static_cast<std::uint16_t>(timeRead.tm_hour);
    stamp.minute = static_cast<std::uint16_t>(timeRead.tm_min);
    stamp.year = static_cast<std::uint16_t>(dateRead.tm_year + 1900);
    stamp.day = static_cast<std::uint16_t>(dateRead.tm_mday);
    stamp.monthName = monthNameOf(dateRead.tm_mon + 1);
    stamp.weekdayName = weekdayNameOf(dateRead.tm_wday);
}

void captureClock(ClockStamp& stamp) {
    // Time first, then the date: a run started on the stroke of midnight pairs
    // the late time with the new date, as the two readings fall.
    const std::tm timeRead = localNow();
    const std::tm dateRead = localNow();
    fillClockStamp(stamp, timeRead, dateRead);
}

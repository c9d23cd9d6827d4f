#pragma once
// Example entries (testing/example_entries.h) as the log's own records, and
// their date and time as the clock stamp a recording takes, for the tests of
// the store and the layers above it.

#include <cstdint>

#include "store/clock_stamp.h"
#include "store/log_file.h"
#include "testing/example_entries.h"

inline LogEntry logEntryOf(const ExampleEntry& e) {
    LogEntry entry;
    entry.weekdayName = e.weekday;
    entry.monthName = e.month;
    entry.hour = static_cast<std::uint16_t>(e.hour);
    entry.minute = static_cast<std::uint16_t>(e.minute);
    entry.day = static_cast<std::uint16_t>(e.day);
    entry.year = static_cast<std::uint16_t>(e.year);
    entry.hoursOnLine = static_cast<std::uint16_t>(e.hoursOnLine);
    entry.minutesOnLine = static_cast<std::uint16_t>(e.minutesOnLine);
    entry.hourlyRate = e.hourlyRate;
    entry.surchargeRate = e.surchargeRate;
    return entry;
}

// The stamp of a program started at the entry's date and time.
inline ClockStamp clockStampOf(const ExampleEntry& e) {
    ClockStamp stamp;
    stamp.hour = static_cast<std::uint16_t>(e.hour);
    stamp.minute = static_cast<std::uint16_t>(e.minute);
    stamp.year = static_cast<std::uint16_t>(e.year);
    stamp.day = static_cast<std::uint16_t>(e.day);
    stamp.monthName = e.month;
    stamp.weekdayName = e.weekday;
    return stamp;
}

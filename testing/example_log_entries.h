#pragma once
// Example entries (testing/example_entries.h) as the log's own records, for
// the tests of the store and the layers above it.

#include <cstdint>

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

#pragma once
// Two readings of one log compared entry by entry, bit for bit: the fuzz
// targets that set one reader against another ask for exact agreement.

#include <bit>
#include <cstdint>

#include "store/log_file.h"
#include "store/real.h"

inline bool sameBits(Real a, Real b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The first field in which a and b differ, or nullptr.
inline const char* differingField(const LogEntry& a, const LogEntry& b) {
    if (a.weekdayName != b.weekdayName) return "weekday name";
    if (a.monthName != b.monthName) return "month name";
    if (a.hour != b.hour) return "hour";
    if (a.minute != b.minute) return "minute";
    if (a.day != b.day) return "day";
    if (a.year != b.year) return "year";
    if (a.hoursOnLine != b.hoursOnLine) return "hours on line";
    if (a.minutesOnLine != b.minutesOnLine) return "minutes on line";
    if (!sameBits(a.hourlyRate, b.hourlyRate)) return "hourly rate";
    if (!sameBits(a.surchargeRate, b.surchargeRate)) return "surcharge rate";
    return nullptr;
}

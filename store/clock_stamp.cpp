#include "store/clock_stamp.h"

#include <array>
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

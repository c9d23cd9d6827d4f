#include "store/calendar.h"

#include <chrono>
#include <cstddef>

static_assert(calendarDay(1970, 1, 1) == 0 && calendarDay(1969, 12, 31) == -1);

namespace {

// The clock may count Sunday as 7 as well as 0.
constexpr std::array<const char*, 8> weekdayNames = {"SUN", "MON", "TUE", "WED",
                                                     "THU", "FRI", "SAT", "SUN"};

std::chrono::year_month_day civilDate(int year, int month, int day) {
    return {std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
            std::chrono::day(static_cast<unsigned>(day))};
}

std::chrono::sys_days sysDays(std::int64_t day) {
    return std::chrono::sys_days{std::chrono::days(static_cast<int>(day))};
}

// The value of text, which is all digits.
bool digitsOf(std::string_view text, int& value) {
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

namespace {

std::uint32_t packedName(std::string_view name) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
           static_cast<unsigned char>(name[2]);
}

// The months by their three letters packed into one number, each in the slot
// of 32 that the top bits of its product with this multiplier pick: twelve
// slots apart, found by a search, so a name is looked up in one step.
constexpr std::uint32_t monthMultiplier = 236200;
struct MonthSlot {
    std::uint32_t name = 0;
    int month = 0;
};
const std::array<MonthSlot, 32> monthSlots = [] {
    std::array<MonthSlot, 32> slots{};
    for (std::size_t i = 0; i < monthNames.size(); ++i) {
        const std::uint32_t name = packedName(monthNames[i]);
        slots[(name * monthMultiplier) >> 27] = {name, static_cast<int>(i) + 1};
    }
    return slots;
}();

}  // namespace

int monthNumber(std::string_view text) {
    // Every line of the log asks.
    if (text.size() != 3) return 0;
    const std::uint32_t name = packedName(text);
    const MonthSlot& slot = monthSlots[(name * monthMultiplier) >> 27];
    return slot.name == name ? slot.month : 0;
}

std::string monthNameOf(int month) {
    if (month < 1 || month > 12) return "";
    return std::string(monthNames[static_cast<std::size_t>(month - 1)]);
}

std::string weekdayNameOf(int weekday) {
    if (weekday < 0 || weekday > 7) return "";
    return weekdayNames[static_cast<std::size_t>(weekday)];
}

CalendarDate dateOfCalendarDay(std::int64_t day) {
    const std::chrono::year_month_day date{sysDays(day)};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

bool isCalendarDate(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    return civilDate(year, month, day).ok();
}

int weekdayOfCalendarDay(std::int64_t day) {
    return static_cast<int>(std::chrono::weekday{sysDays(day)}.c_encoding());
}

DateReading readDate(std::string_view text, CalendarDate& date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !digitsOf(text.substr(0, 4), date.year) || !digitsOf(text.substr(5, 2), date.month) ||
        !digitsOf(text.substr(8, 2), date.day))
        return DateReading::notADate;
    if (!isCalendarDate(date.year, date.month, date.day)) return DateReading::notInCalendar;
    return DateReading::date;
}

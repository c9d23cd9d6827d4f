#include "store/charges.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "store/clock_stamp.h"
#include "store/number_forms.h"

Real entryCharge(const LogEntry& entry) {
    // Two products summed, in this order: the totals depend on the rounding
    // of exactly these steps.
    Real rate = entry.hourlyRate + entry.surchargeRate;
    Real hoursPart = entry.hoursOnLine * rate;
    Real minutesPart = (entry.minutesOnLine / Real{60}) * rate;
    return hoursPart + minutesPart;
}

Real roundToCents(Real amount) {
    std::int32_t cents = roundToInteger(amount * 100);
    return cents / Real{100};
}

std::int32_t entryCents(const LogEntry& entry) { return roundToInteger(entryCharge(entry) * 100); }
bool entryCentsInRange(const LogEntry& entry, std::int32_t& cents) {
    // The same steps as roundToInteger, its check included.
    Real rounded = std::round(entryCharge(entry) * 100);
    if (!(std::fabs(rounded) <= 2147483647.0)) return false;
    cents = static_cast<std::int32_t>(rounded);
    return true;
}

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

namespace {

// Days from 1 March of year 0 of the proleptic Gregorian calendar, counted in
// 400-year eras so that leap days fall where the calendar puts them.
std::int32_t daysFromCivil(std::int32_t year, std::int32_t month, std::int32_t day) {
    year -= month <= 2 ? 1 : 0;
    std::int32_t era = (year >= 0 ? year : year - 399) / 400;
    std::int32_t yearOfEra = year - era * 400;
    std::int32_t shiftedMonth = month > 2 ? month - 3 : month + 9;
    std::int32_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    std::int32_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra;
}

}  // namespace

Real computeChronoKey(int year, int month, int day, int hour, int minute) {
    // Real calendar days, so the 31st comes before the 1st of the next month
    // and a year before 1989 before every later one.
    static const std::int32_t firstDay = daysFromCivil(1989, 1, 1);
    std::int32_t dayNumber = daysFromCivil(year, month, 1) + (day - 1) - firstDay;
    Real fraction = (hour + minute / Real{60}) / 24;
    return dayNumber + fraction;
}

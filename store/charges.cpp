#include "store/charges.h"

#include <cmath>
#include <cstdint>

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

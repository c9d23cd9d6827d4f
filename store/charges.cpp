#include "store/charges.h"

#include <array>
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

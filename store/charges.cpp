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

namespace {

// The minutes of an hour as its fraction, minutes / 60 as entryCharge
// divides them (the compiler's division rounds as the processor's does).
constexpr std::array<Real, 60> minuteFractions = [] {
    std::array<Real, 60> fractions{};
    for (int minutes = 0; minutes < 60; ++minutes) fractions[minutes] = minutes / Real{60};
    return fractions;
}();

}  // namespace

bool entryCentsInRange(const LogEntry& entry, std::int32_t& cents) {
    // Every reader prices every entry of its month or range: entryCharge's
    // steps, in its order, with the division looked up for the minutes of
    // an hour.
    const Real rate = entry.hourlyRate + entry.surchargeRate;
    const Real hoursPart = entry.hoursOnLine * rate;
    const Real fraction = entry.minutesOnLine < 60 ? minuteFractions[entry.minutesOnLine]
                                                   : entry.minutesOnLine / Real{60};
    const Real scaled = (hoursPart + fraction * rate) * 100;
    // std::round, halves away from zero, and roundToInteger's check, without
    // the call: what is 2^31 or more (or no number) rounds out of range, and
    // below it the value less its whole part is exact.
    if (!(std::fabs(scaled) < 2147483648.0)) return false;
    std::int64_t whole = static_cast<std::int64_t>(scaled);
    const Real rest = scaled - static_cast<Real>(whole);
    // Without a branch: half of all charges round up.
    whole += static_cast<std::int64_t>(rest >= 0.5) - static_cast<std::int64_t>(rest <= -0.5);
    if (whole > 2147483647 || whole < -2147483647) return false;
    cents = static_cast<std::int32_t>(whole);
    return true;
}

#pragma once
// What an entry cost.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "store/log_file.h"
#include "store/real.h"

// (hourly + surcharge) x hours + (hourly + surcharge) x (minutes / 60), unrounded.
Real entryCharge(const LogEntry& entry);
// To whole cents, halves away from zero.
Real roundToCents(Real amount);
// The entry's charge as a whole number of cents: roundToCents(entryCharge(entry))
// times 100, exactly, for sums that gather no rounding of their own.
std::int32_t entryCents(const LogEntry& entry);

// The minutes of an hour as its fraction, minutes / 60 as entryCharge
// divides them (the compiler's division rounds as the processor's does).
inline constexpr std::array<Real, 60> minuteFractions = [] {
    std::array<Real, 60> fractions{};
    for (int minutes = 0; minutes < 60; ++minutes) fractions[minutes] = minutes / Real{60};
    return fractions;
}();

// entryCents for readers that cannot end the program where they stand (a
// thread of a parallel reading): false where it would end with error 207.
// Inline: every reader prices every entry of its month or range.
inline bool entryCentsInRange(const LogEntry& entry, std::int32_t& cents) {
    // entryCharge's steps, in its order, with the division looked up for the
    // minutes of an hour.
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
// True when no time on line can take this entry's charge beyond 32-bit
// cents: at rates below $300 an hour even 65535 hours and 65535 minutes stay
// inside. A reader that needs no charge of the entry still asks this.
inline bool chargeCannotOverflow(const LogEntry& entry) {
    Real rate = entry.hourlyRate + entry.surchargeRate;
    return rate < 300 && rate > -300;
}

// The cents of entries at one rate (hourly plus surcharge) by their time on
// line, for a reader that prices every entry of a log: entries of the same
// few lengths at the same rates come again and again, and each pricing is a
// chain of a dozen steps that wait on one another. Up to 17 hours; the rest
// are priced each time. Kept by a reader (a thread) of its own.
struct CentsMemo {
    static constexpr unsigned room = 1024;  // hours * 60 + minutes
    std::uint64_t rate = 0;                 // the bits of the rate held
    bool held = false;
    std::uint64_t filled[room / 64] = {};  // a bit a slot held
    std::int32_t cents[room];              // only where filled says
};

// entryCentsInRange, through the memo: exactly what it gives.
inline bool memoCentsInRange(CentsMemo& memo, const LogEntry& entry, std::int32_t& cents) {
    const unsigned slot = entry.hoursOnLine * 60u + entry.minutesOnLine;
    if (entry.minutesOnLine >= 60 || slot >= CentsMemo::room) return entryCentsInRange(entry, cents);
    // What entryCharge prices by: the rate summed as it sums it.
    const std::uint64_t rate = std::bit_cast<std::uint64_t>(entry.hourlyRate + entry.surchargeRate);
    if (rate != memo.rate || !memo.held) {
        memo.rate = rate;
        memo.held = true;
        std::memset(memo.filled, 0, sizeof memo.filled);
    }
    const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
    if ((memo.filled[slot / 64] & bit) != 0) {
        cents = memo.cents[slot];
        return true;
    }
    if (!entryCentsInRange(entry, cents)) return false;
    memo.cents[slot] = cents;
    memo.filled[slot / 64] |= bit;
    return true;
}

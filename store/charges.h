#pragma once
// What an entry cost.

#include <cstdint>

#include "store/log_file.h"
#include "store/real.h"

// (hourly + surcharge) x hours + (hourly + surcharge) x (minutes / 60), unrounded.
Real entryCharge(const LogEntry& entry);
// To whole cents, halves away from zero.
Real roundToCents(Real amount);
// The entry's charge as a whole number of cents: roundToCents(entryCharge(entry))
// times 100, exactly, for sums that gather no rounding of their own.
std::int32_t entryCents(const LogEntry& entry);
// entryCents for readers that cannot end the program where they stand (a
// thread of a parallel reading): false where it would end with error 207.
bool entryCentsInRange(const LogEntry& entry, std::int32_t& cents);
// True when no time on line can take this entry's charge beyond 32-bit
// cents: at rates below $300 an hour even 65535 hours and 65535 minutes stay
// inside. A reader that needs no charge of the entry still asks this.
inline bool chargeCannotOverflow(const LogEntry& entry) {
    Real rate = entry.hourlyRate + entry.surchargeRate;
    return rate < 300 && rate > -300;
}

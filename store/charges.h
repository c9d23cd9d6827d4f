#pragma once
// What an entry cost, and the key that keeps the log in date order.

#include <cstdint>
#include <string_view>

#include "store/log_file.h"
#include "store/real.h"

// (hourly + surcharge) x hours + (hourly + surcharge) x (minutes / 60), unrounded.
Real entryCharge(const LogEntry& entry);
// To whole cents, halves away from zero.
Real roundToCents(Real amount);
// The entry's charge as a whole number of cents: roundToCents(entryCharge(entry))
// times 100, exactly, for sums that gather no rounding of their own.
std::int32_t entryCents(const LogEntry& entry);
// 1 to 12 for "JAN" to "DEC", 0 for anything else.
int monthNumber(std::string_view text);
// Calendar days since 1 January 1989 plus the fraction of the day.
Real computeChronoKey(int year, int month, int day, int hour, int minute);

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
// 1 to 12 for "JAN" to "DEC", 0 for anything else.
int monthNumber(std::string_view text);
// The month named in a line is the wanted one: three letters compared
// without a call, since most lines are of other months.
inline bool sameMonthName(std::string_view name, std::string_view wanted) {
    if (name.size() == 3 && wanted.size() == 3)
        return name[0] == wanted[0] && name[1] == wanted[1] && name[2] == wanted[2];
    return name == wanted;
}
// Calendar days since 1 January 1989 plus the fraction of the day.
Real computeChronoKey(int year, int month, int day, int hour, int minute);
// The ordering key of an entry whose month number is month.
inline Real entryKey(const LogEntry& entry, int month) {
    return computeChronoKey(entry.year, month, entry.day, entry.hour, entry.minute);
}

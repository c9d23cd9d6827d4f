#pragma once
// Reading the clock once at start-up.

#include <ctime>

#include "store/clock_stamp.h"

// Fills stamp from the local time: the time of day from one reading of the
// clock, the date from a second one taken after it.
void captureClock(ClockStamp& stamp);

// The same from two broken-down times (timeRead for hour and minute,
// dateRead for the date), as the clock readings give them.
void fillClockStamp(ClockStamp& stamp, const std::tm& timeRead, const std::tm& dateRead);

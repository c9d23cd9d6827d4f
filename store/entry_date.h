#pragma once
// Whether the date of a line can be told: the one judgement of a line's
// stamp, for report and export and for the merges, which take in only lines
// that report reads.

#include "store/log_entry.h"

// True when the month name is one of the twelve (month set to 1 to 12), the
// day one that month has in that year, and the hour and minute those of a
// clock; otherwise false, with fault saying which field is wrong and how
// (the first of month, day, hour, minute that is).
bool entryDateTold(const LogEntry& entry, int& month, LogLineFault& fault);

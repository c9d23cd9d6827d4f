#pragma once
// The date of an entry, for the readers that group or pick entries by it: a
// month name none of the twelve, a day its month lacks, an hour or a minute
// past the clock's leave it untold, and such a line is damaged to them.

#include "store/log_entry.h"

// What is wrong, in the words of the damaged line's message: "not a day of
// its month in the" the "day" field. what is null when nothing is.
struct DateProblem {
    const char* what = nullptr;
    const char* field = nullptr;
};
// Why the date of entry cannot be told, or nothing; month is set when the
// name is one of the twelve.
DateProblem dateProblem(const LogEntry& entry, int& month);

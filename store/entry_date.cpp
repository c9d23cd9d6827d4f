/*
 * Checks a line's stamp field by field, from the month down to the minute, and stops at the first
 * that fails, describing it in the fault.
 */
#include "store/entry_date.h"

#include "store/calendar.h"

namespace {

bool untold(LogLineFault& fault, const char* field, const char* problem) {
    fault.field = field;
    fault.problem = problem;
    fault.operation = "readLogLine";
    return false;
}

}  // namespace

bool entryDateTold(const LogEntry& entry, int& month, LogLineFault& fault) {
    month = monthNumber(entry.monthName);
    if (month == 0) return untold(fault, "month", "not a month name");
    // The day is judged with the month's number, so the name is checked first.
    if (!isCalendarDate(entry.year, month, entry.day))
        return untold(fault, "day", "not a day of its month");
    if (entry.hour > 23) return untold(fault, "hour", "not an hour of the day");
    if (entry.minute > 59) return untold(fault, "minute", "not a minute of the hour");
    return true;
}

/*
 * Finds the first field of an entry's stamp that cannot stand, month before day because the day is
 * judged with the month's number; an unknown name leaves month 0.
 */
#include "store/entry_dates.h"

#include "store/charges.h"
#include "store/clock_stamp.h"

DateProblem dateProblem(const LogEntry& entry, int& month) {
    month = monthNumber(entry.monthName);
    if (month == 0) return {"not a month name in the", "month"};
    if (!isCalendarDate(entry.year, month, entry.day))
        return {"not a day of its month in the", "day"};
    if (entry.hour > 23) return {"not an hour of the day in the", "hour"};
    if (entry.minute > 59) return {"not a minute of the hour in the", "minute"};
    return {};
}

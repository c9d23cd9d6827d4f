#pragma once
// The report's figures: the entries, minutes and cost of each year, month
// (calendar or billing) or day, and of them all. A period's cost is the sum of
// its entries' costs each in whole cents, as the browser and the main screen
// add them.

#include <cstdint>
#include <string>
#include <vector>

#include "store/calendar.h"

enum class ReportPeriod { year, month, day };

struct PeriodTotal {
    CalendarDate period;  // its first day
    std::int64_t entries = 0;
    std::int64_t minutes = 0;
    std::int64_t cents = 0;
};

// Periods in date order, each with at least one entry.
struct LogReport {
    ReportPeriod by = ReportPeriod::month;
    // With --by month: the day billing months start on (1 to 31), 0 for
    // calendar months.
    int monthStarts = 0;
    std::vector<PeriodTotal> periods;
    PeriodTotal total;
};

// Adds an entry of that date to the report's total and its period's; gives
// that period's total, which stays where it is until the next period is made
// (an entry of the same date falls in it again).
PeriodTotal& addToReport(LogReport& report, int year, int month, int day, std::int64_t minutes,
                         std::int64_t cents);
// Adds the periods and total of part, a report of the same kind, to report.
void addReport(LogReport& report, const LogReport& part);
// "2026", "2026-12" or "2026-12-20".
std::string periodText(ReportPeriod by, const CalendarDate& period);
// The name of a period of report: as periodText, a billing month by its
// first day ("2026-12-14").
std::string periodName(const LogReport& report, const CalendarDate& period);
// The last day of a period of report.
CalendarDate periodEnd(const LogReport& report, const CalendarDate& period);

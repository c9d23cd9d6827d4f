#pragma once
// `marlek report`: the entries, time on line and cost of each year, month or
// day, as a table or a bar chart. A period's cost is the sum of its entries'
// costs each in whole cents, as the browser and the main screen add them.

#include <cstdint>
#include <string>
#include <vector>

#include <string_view>

#include "cli/arguments.h"
#include "cli/text_output.h"
#include "console/line_output.h"
#include "store/calendar.h"

enum class ReportPeriod { year, month, day };

struct ReportOptions {
    ReportPeriod period = ReportPeriod::month;
    bool chart = false;
    ColourChoice colour = ColourChoice::automatic;
    DateRange range;
};

inline constexpr std::string_view reportUsage =
    "Usage: marlek report [--by year|month|day] [--from DATE] [--to DATE] [--chart]\n"
    "                     [--color[=WHEN]]\n"
    "Prints one row a period: the period, the number of entries, the time on line\n"
    "(H:MM) and the cost; then a total row. Periods without entries are left out.\n"
    "\n"
    "Options:\n"
    "  --by year|month|day  the period of a row (default: month)\n"
    "  --from DATE          only entries stamped on DATE (YYYY-MM-DD) or later\n"
    "  --to DATE            only entries stamped on DATE or earlier\n"
    "  --chart              a bar for each period's cost instead of the table, as\n"
    "                       wide as the terminal (else COLUMNS, else 80 columns)\n"
    "  --color[=WHEN]       colour: auto (the default: on a terminal that shows it,\n"
    "                       unless NO_COLOR is set), always or never; --color alone\n"
    "                       is always\n"
    "  -h, --help           show this help and exit\n";

struct PeriodTotal {
    CalendarDate period;  // its first day
    std::int64_t entries = 0;
    std::int64_t minutes = 0;
    std::int64_t cents = 0;
};

// Periods in date order, each with at least one entry.
struct LogReport {
    ReportPeriod by = ReportPeriod::month;
    std::vector<PeriodTotal> periods;
    PeriodTotal total;
};

void addToReport(LogReport& report, int year, int month, int day, std::int64_t minutes,
                 std::int64_t cents);
// Adds the periods and total of part, a report of the same kind, to report.
void addReport(LogReport& report, const LogReport& part);
// "2026", "2026-12" or "2026-12-20".
std::string periodText(ReportPeriod by, const CalendarDate& period);

// The table: a heading (in cyan), a row a period, the total row (in bold).
void putReportTable(TextOutput& out, const LogReport& report, const LineColours& colours);
// A bar a period (in green) scaled to the largest cost, drawn in width
// columns with block characters (whole and eighths) or, without UTF-8, with
// '#'; the total in bold.
void putReportChart(TextOutput& out, const LogReport& report, int width, bool utf8,
                    const LineColours& colours);

Parsed parseReport(Arguments& args, ReportOptions& options);
int runReport(const ReportOptions& options);

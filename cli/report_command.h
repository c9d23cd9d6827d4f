#pragma once
// `marlek report`: the entries, time on line and cost of each year, month or
// day (cli/report_periods.h), as a table, a bar chart, CSV or JSON
// (cli/report_formats.h), or the total cost alone.

#include <string_view>

#include "cli/arguments.h"
#include "cli/report_periods.h"
#include "cli/text_output.h"
#include "console/line_output.h"

enum class ReportFormat { text, csv, json };

struct ReportOptions {
    ReportPeriod period = ReportPeriod::month;
    int monthStarts = 0;  // --month-starts DAY; 0: calendar months
    ReportFormat format = ReportFormat::text;
    bool formatGiven = false;
    bool totalOnly = false;  // --total
    bool chart = false;
    ColourChoice colour = ColourChoice::automatic;
    DateRange range;
};

inline constexpr std::string_view reportUsage =
    "Usage: marlek report [--by year|month|day] [--month-starts DAY] [--from DATE]\n"
    "                     [--to DATE] [--format text|csv|json] [--total] [--chart]\n"
    "                     [--color[=WHEN]]\n"
    "Prints one row a period: the period, the number of entries, the time on line\n"
    "(H:MM) and the cost; then a total row. Periods without entries are left out.\n"
    "\n"
    "Options:\n"
    "  --by year|month|day     the period of a row (default: month)\n"
    "  --month-starts DAY      billing months: each runs from DAY (1 to 31; in a\n"
    "                          shorter month, its last day) to the day before it in\n"
    "                          the next month, and is named by its first day\n"
    "                          (2026-12-14); without it, calendar months (2026-12)\n"
    "  --from DATE             only entries stamped on DATE (YYYY-MM-DD) or later\n"
    "  --to DATE               only entries stamped on DATE or earlier\n"
    "  --format text|csv|json  text: the table (the default); csv: a header line,\n"
    "                          then period, from, to, entries, minutes, time, cost\n"
    "                          a line, then the total line; json: one object with\n"
    "                          by, periods (each with those) and total\n"
    "  --total                 the total cost alone (43.10), for a script\n"
    "  --chart                 a bar for each period's cost instead of the table, as\n"
    "                          wide as the terminal (else COLUMNS, else 80 columns)\n"
    "  --color[=WHEN]          colour of the table and the chart: auto (the default:\n"
    "                          on a terminal that shows it, unless NO_COLOR is set),\n"
    "                          always or never; --color alone is always\n"
    "  -h, --help              show this help and exit\n";

// The table: a heading (in cyan), a row a period, the total row (in bold).
void putReportTable(TextOutput& out, const LogReport& report, const LineColours& colours);
// A bar a period (in green) scaled to the largest cost, drawn in width
// columns with block characters (whole and eighths) or, without UTF-8, with
// '#'; the total in bold.
void putReportChart(TextOutput& out, const LogReport& report, int width, bool utf8,
                    const LineColours& colours);

Parsed parseReport(Arguments& args, ReportOptions& options);
int runReport(const ReportOptions& options);

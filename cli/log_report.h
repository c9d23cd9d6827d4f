#pragma once
// `marlek report`: the entries, time on line and cost of each year, month or
// day, as a table or a bar chart. A period's cost is the sum of its entries'
// costs each in whole cents, as the browser and the main screen add them.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/text_output.h"

struct PeriodTotal {
    DateNumber period = 0;  // yyyy0000, yyyymm00 or yyyymmdd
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
std::string periodText(ReportPeriod by, DateNumber period);

// The table: a heading, a row a period, the total row.
void putReportTable(TextOutput& out, const LogReport& report, bool colour);
// A bar a period scaled to the largest cost, drawn in width columns with
// block characters (whole and eighths) or, without UTF-8, with '#'.
void putReportChart(TextOutput& out, const LogReport& report, int width, bool utf8, bool colour);

int runReport(const CommandLine& line);

#pragma once
// The report for a script: CSV with a header line, one JSON object, or the
// total cost alone. The number forms are the export's: costs in dollars with
// two decimals, time on line as H:MM and as whole minutes.

#include "cli/report_periods.h"
#include "cli/text_output.h"

// "period,from,to,entries,minutes,time,cost", a line a period, then the
// total line ("total" as its period, from and to left empty); CR LF ends
// every line, as the export's CSV.
void putReportCsv(TextOutput& out, const LogReport& report);
// {"by": "month", "periods": [{"period": "2026-12", "from": "2026-12-01",
// "to": "2026-12-31", "entries": 2, "minutes": 135, "time": "2:15", "cost":
// 28.80}, ...], "total": {"entries": ..., "minutes": ..., "time": ..., "cost":
// ...}}, an object a line.
void putReportJson(TextOutput& out, const LogReport& report);
// "43.10" and a line feed.
void putReportTotal(TextOutput& out, const LogReport& report);

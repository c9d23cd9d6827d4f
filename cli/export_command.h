#pragma once
// `marlek export`: every entry of the log, in log order, in one of the
// formats of cli/export_formats.h, the log read over several cores.

#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/export_formats.h"

struct ExportOptions {
    ExportFormat format = ExportFormat::none;
    std::string account;  // empty: the format's default
    std::string against;
    DateRange range;
};

inline constexpr std::string_view exportUsage =
    "Usage: marlek export --format csv|json|journal|timeclock [OPTION]...\n"
    "Writes the entries of the log, in log order, to standard output.\n"
    "\n"
    "Formats:\n"
    "  csv        a header line, then one line an entry: date, time, weekday,\n"
    "             hours, minutes, hourly_rate, surcharge_rate, cost\n"
    "  json       one array of objects: start, weekday, minutes, hourly_rate,\n"
    "             surcharge_rate, cost\n"
    "  journal    one transaction an entry, its cost in dollars, for hledger and\n"
    "             ledger\n"
    "  timeclock  an i and an o line an entry, for hledger\n"
    "\n"
    "Options:\n"
    "  --format F      the format (required)\n"
    "  --from DATE     only entries stamped on DATE (YYYY-MM-DD) or later\n"
    "  --to DATE       only entries stamped on DATE or earlier\n"
    "  --account NAME  journal: the account charged (default: expenses:online);\n"
    "                  timeclock: the account timed (default: online:service)\n"
    "  --against NAME  journal: the account it is balanced against\n"
    "                  (default: liabilities:service)\n"
    "  -h, --help      show this help and exit\n";

Parsed parseExport(Arguments& args, ExportOptions& options);
int runExport(const ExportOptions& options);

#pragma once
// `marlek export`: every entry of the log, in log order, in one of the
// formats of cli/export_formats.h, the log read over several cores.

#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/export_formats.h"
#include "cli/usage_text.h"

struct ExportOptions {
    const ExportFormat* format = nullptr;  // a row of exportFormats
    std::string account;                   // empty: the format's default
    std::string against;
    DateRange range;
};

constexpr void putExportUsage(UsageText& text) {
    putFormatsUsage(text, "export", exportFormats, " [OPTION]...\n",
                    "Writes the entries of the log, in log order, to standard output.\n");
    putUsage(text,
             "\n"
             "Options:\n"
             "  --format F      the format (required)\n"
             "  --from DATE     only entries stamped on DATE (YYYY-MM-DD) or later\n"
             "  --to DATE       only entries stamped on DATE or earlier\n"
             "  --account NAME  journal: the account charged (default: expenses:online);\n"
             "                  timeclock: the account timed (default: online:service)\n"
             "  --against NAME  journal: the account it is balanced against\n"
             "                  (default: liabilities:service)\n"
             "  -h, --help      show this help and exit\n");
}

inline constexpr std::string_view exportUsage = builtUsage<putExportUsage>();

Parsed parseExport(Arguments& args, ExportOptions& options);
int runExport(const ExportOptions& options);

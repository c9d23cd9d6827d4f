#pragma once
// `marlek delete`: entries taken out of the log from the command line, by the
// same rewrite under the lock as the browser's delete (store/log_delete.h):
// the latest entry, the entries of a stamp, or those of a stretch of dates.

#include <string_view>

#include "cli/arguments.h"
#include "store/log_delete.h"

struct DeleteOptions {
    DeleteSelection selection;
    bool chosen = false;  // a choice was given
    bool dryRun = false;
};

// The status when nothing matched: nothing is written.
inline constexpr int nothingMatchedStatus = 1;

inline constexpr std::string_view deleteUsage =
    "Usage: marlek delete [--dry-run] (--last | --at \"YYYY-MM-DD HH:MM\" [--time H:MM]\n"
    "                                  | --from DATE --to DATE)\n"
    "Takes entries out of the log, under the lock, as the browser's delete does,\n"
    "and keeps every other. Prints a '- ' row for each entry it takes, as the\n"
    "browser shows it, before the log is replaced, then 'N removed'.\n"
    "\n"
    "Options:\n"
    "  --last                   the latest entry (of equal stamps, the last)\n"
    "  --at \"YYYY-MM-DD HH:MM\"  the entries stamped then (seconds are dropped)\n"
    "  --time H:MM              with --at: only those of that time on line (H:MM\n"
    "                           or whole minutes)\n"
    "  --from DATE --to DATE    the entries stamped on DATE (YYYY-MM-DD) to DATE\n"
    "  --dry-run                print the same and change nothing (no lock taken)\n"
    "  -h, --help               show this help and exit\n"
    "\n"
    "Exit status: 0 removed; 1 nothing matched (nothing written); 64 a usage\n"
    "error; 106 a damaged log (nothing written); else a runtime error's number.\n";

Parsed parseDelete(Arguments& args, DeleteOptions& options);
int runDelete(const DeleteOptions& options);

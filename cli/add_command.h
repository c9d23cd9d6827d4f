#pragma once
// `marlek add`: one time on line recorded from a script, exactly as if typed
// on the main screen at its stamp.

#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/text_output.h"
#include "store/clock_stamp.h"
#include "store/log_entry.h"

struct AddOptions {
    int hoursOnLine = 0;
    int minutesOnLine = 0;
    bool stampGiven = false;  // --at; otherwise the clock now
    ClockStamp stamp;
};

inline constexpr std::string_view addUsage =
    "Usage: marlek add DURATION [--at \"YYYY-MM-DD HH:MM\"]\n"
    "Records DURATION on line in the log, priced at the rates of MARLEK.CFG (or\n"
    "the defaults) and put in date order, as the main screen records it.\n"
    "\n"
    "DURATION is H:MM (hours 0-99, minutes 00-59) or whole minutes (0-5999).\n"
    "\n"
    "Options:\n"
    "  --at \"YYYY-MM-DD HH:MM\"  stamp the entry then instead of now (seconds after\n"
    "                           the minutes are allowed and dropped)\n"
    "  -h, --help               show this help and exit\n"
    "\n"
    "Prints the entry as the log browser shows it, then the total of its month.\n";

Parsed parseAdd(Arguments& args, AddOptions& options);
// Records the entry, prints its browser row and its month's total; 0.
int runAdd(const AddOptions& options);
// Each entry as the log browser shows it, then the total of the last one's
// month ("TOTAL COST FOR NOV 2026 : $  19.20"): what add and stop print.
void putRecordedEntries(TextOutput& out, const std::vector<LogEntry>& entries, Real monthTotal);

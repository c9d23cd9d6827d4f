#pragma once
// `marlek check`: the spend of the current billing month against an
// allowance, in one line and in the exit status, or what is left of it for a
// script (store/allowance.h).

#include <cstdint>
#include <string_view>

#include "cli/allowance_options.h"
#include "cli/arguments.h"

enum class Remaining { none, seconds, minutes, amount };

struct CheckOptions {
    AllowanceOptions allowance;  // --limit required
    Remaining remaining = Remaining::none;
};

// The statuses of what check finds; a runtime error never ends with these.
inline constexpr int allowanceWarningStatus = 1;
inline constexpr int allowanceReachedStatus = 10;

inline constexpr std::string_view checkUsage =
    "Usage: marlek check --limit AMOUNT [--warn PERCENT] [--month-starts DAY]\n"
    "                    [--remaining seconds|minutes|amount]\n"
    "Weighs what the current billing month has cost against AMOUNT, in one line:\n"
    "  $31.20 of $40.00 (78%), on course for $44.10 by 2027-01-13 (estimate)\n"
    "the course being the spend so far over the days gone, today's included,\n"
    "carried to the month's last day. A session open now counts at its cost so\n"
    "far, as 'marlek stop' would record it.\n"
    "\n"
    "Options:\n"
    "  --limit AMOUNT        what the month may cost, in dollars (40 or 39.50)\n"
    "  --warn PERCENT        warn at PERCENT of the limit (1 to 100; default: 80)\n"
    "  --month-starts DAY    the billing month starts on DAY (1 to 31; in a shorter\n"
    "                        month, its last day); without it, calendar months\n"
    "  --remaining seconds|minutes|amount\n"
    "                        print only what is left: the time on line it buys at\n"
    "                        the rates of MARLEK.CFG, in seconds or minutes (whole\n"
    "                        minutes, as an entry is priced; 0 once it is spent),\n"
    "                        or the amount (8.80)\n"
    "  -h, --help            show this help and exit\n"
    "\n"
    "Exit status: 0 below the warning, 1 at or past it, 10 at or past the limit;\n"
    "64 for a usage error, 106 for a damaged log, else a runtime error's number.\n";

Parsed parseCheck(Arguments& args, CheckOptions& options);
// Prints the line (or what is left) and ends with the allowance's status.
int runCheck(const CheckOptions& options);

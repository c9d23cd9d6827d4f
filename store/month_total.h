#pragma once

#include <cstdint>
#include <string_view>

#include "store/log_scan.h"
#include "store/real.h"

// The cost of the logged entries of that month of that year; 0 without a log.
// counts gets the entries of each part of the log read, for the browser's
// table (loadBrowserTable).
void computeMonthTotal(Real& monthTotal, std::string_view monthName, std::uint16_t year,
                       LogCounts& counts);
void computeMonthTotal(Real& monthTotal, std::string_view monthName, std::uint16_t year);
// The same total read from the month's own lines alone, for a status bar:
// the lines that name another month are passed over by their line ends,
// unread (passLinesOfOtherMonths, as check passes them), so a damaged one
// among them is not met, as the main screen's reading meets it.
// A log that cannot be read (a link to nothing, a directory at its name)
// ends the program, as it ends the other subcommands.
void computeMonthTotalOfItsLines(Real& monthTotal, std::string_view monthName, std::uint16_t year);

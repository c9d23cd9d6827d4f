#pragma once
// Recording a typed time on line: priced, stamped with the start-up date and
// time, and inserted into the log at its place in date order. Nothing here
// draws: the main screen flashes its saved message after recordEntry.

#include "store/clock_stamp.h"
#include "store/config_file.h"
#include "store/file_rewrite.h"
#include "store/log_file.h"
#include "store/real.h"

// The entry for a time on line: the stamp's date and time, the given rates.
LogEntry makeLogEntry(const ClockStamp& stamp, int hours, int minutes, const RateSettings& rates);
// Puts entry into the log (MARLEK.DAT in the data directory of settings, the
// configuration read once for the entry's rates) before the first later
// line, creating the log when there is none, under the lock of the log's
// directory, and sets monthTotal to the month's total including it.
void recordLogEntry(const LogEntry& entry, const RateSettings& settings, Real& monthTotal);
// The same within a rewrite of the log already begun (beginRewrite on
// logPath(settings)), for a caller that changes another file beside the log
// in the same turn of the lock; the rewrite's look at the log is then stale.
void recordInTurn(const Rewrite& rewrite, const LogEntry& entry, const RateSettings& settings,
                  Real& monthTotal);

// The main screen's recording of hoursOnLine and minutesOnLine, at the rates
// of the configuration as it is now. Sets monthTotal to the month's total
// including the new entry.
void recordEntry(const ClockStamp& stamp, int hoursOnLine, int minutesOnLine, Real& monthTotal);

/*
 * Builds a log entry from a clock stamp, a time and the configured rates, and puts it into the log
 * by way of a complete new copy. recordEntry loads the settings once, so the entry's rates and the
 * log's directory come from the same reading. recordLogEntry sets recordInTurn between
 * beginLogRewrite and endRewrite, while a caller with a rewrite already begun calls recordInTurn
 * itself.
 */
#include "store/recorder.h"

#include <cstdint>

#include "store/charges.h"
#include "store/data_files.h"
#include "store/log_insert.h"
#include "store/synced_log.h"
#include "store/text_file.h"

void recordLogEntry(const LogEntry& newEntry, const RateSettings& settings, Real& monthTotal) {
    // From before the log is read until its replacement is on disk, no other
    // copy of the program rewrites it.
    Rewrite rewrite;
    beginLogRewrite(rewrite, settings);
    recordInTurn(rewrite, newEntry, settings, monthTotal);
    endRewrite(rewrite);
}

void recordInTurn(const Rewrite& rewrite, const LogEntry& newEntry, const RateSettings& settings,
                  Real& monthTotal) {
    rewriteLogFileInTurn(rewrite, settings, WhenMissing::write,
                         [&](const Rewrite& begun, TextFile& log, TextFile& sorted, bool synced,
                             LogChange& change) {
                             // Whether there is a log is asked of begun, the rewrite handed to
                             // this callback, not of the caller's own.
                             if (begun.exists) {
                                 insertIntoLog(log, sorted, newEntry, monthTotal, 0, synced);
                             } else {
                                 // Even the first line reaches the log only whole.
                                 writeLogLine(sorted, newEntry);
                                 // With no log yet this entry is the whole month: 1 hour 30 at
                                 // 12.50 and 0.30 gives 19.20.
                                 monthTotal = roundToCents(entryCharge(newEntry));
                             }
                             change.added.push_back(newEntry);
                             // The log is replaced only by a complete, flushed copy.
                             return Rewritten::replaced;
                         });
}

LogEntry makeLogEntry(const ClockStamp& stamp, int hours, int minutes, const RateSettings& rates) {
    LogEntry entry;
    entry.weekdayName = stamp.weekdayName;
    entry.monthName = stamp.monthName;
    entry.hour = stamp.hour;
    entry.minute = stamp.minute;
    entry.day = stamp.day;
    entry.year = stamp.year;
    // Minutes past 59 are not carried into hours, so 75 stays 75; both values must lie in 0 to
    // 65535 to survive the cast.
    entry.hoursOnLine = static_cast<std::uint16_t>(hours);
    entry.minutesOnLine = static_cast<std::uint16_t>(minutes);
    entry.hourlyRate = rates.hourlyRate;
    entry.surchargeRate = rates.surchargeRate;
    return entry;
}

void recordEntry(const ClockStamp& stamp, int hoursOnLine, int minutesOnLine, Real& monthTotal) {
    const RateSettings settings = loadRateSettings();
    recordLogEntry(makeLogEntry(stamp, hoursOnLine, minutesOnLine, settings), settings, monthTotal);
}

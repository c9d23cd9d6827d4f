#pragma once
// Recording a typed time on line: priced, stamped with the start-up date and
// time, and inserted into the log at its place in date order.

#include <cstdint>
#include <string_view>

#include "store/clock_stamp.h"
#include "store/config_file.h"
#include "store/log_file.h"
#include "store/real.h"

// The entry for a time on line: the stamp's date and time, the given rates.
LogEntry makeLogEntry(const ClockStamp& stamp, int hours, int minutes, const RateSettings& rates);
// Puts entry into the log (MARLEK.DAT in the data directory of settings, the
// configuration read once for the entry's rates) before the first later
// line, creating the log when there is none, under the lock of the log's
// directory, and sets monthTotal to the month's total including it. Draws
// nothing.
void recordLogEntry(const LogEntry& entry, const RateSettings& settings, Real& monthTotal);

// The main screen's recording: timeEntry holds four characters whose fourth is a digit. Sets
// monthTotal to the month's total including the new entry and flashes the saved message.
void recordEntry(std::string_view timeEntry, const ClockStamp& stamp, Real& monthTotal);
// "TIME INFORMATION HAS BEEN SAVED", written 2400 times on row 18 in the
// colour savedMessageColor gives for each write: light red, light green
// from each 600th write, light red again from each 1200th.
void showSavedMessage();
int savedMessageColor(int write);

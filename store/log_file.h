#pragma once
// MARLEK.DAT: one entry per line, in date order, in the one line format that
// every reader and writer shares.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/config_file.h"
#include "store/real.h"
#include "store/text_file.h"

struct LogEntry {
    std::string weekdayName;  // "SUN" to "SAT"
    std::string monthName;    // "JAN" to "DEC"
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t day = 0;
    std::uint16_t year = 0;
    std::uint16_t hoursOnLine = 0;
    std::uint16_t minutesOnLine = 0;
    Real hourlyRate = 0;
    Real surchargeRate = 0;
};

std::string logPath(const RateSettings& settings);
std::string sortPath(const RateSettings& settings);

// Reads the next entry into entry, passing over blank lines; false when the
// file holds no more entries. A line whose fields do not read as numbers in
// range ends the program with error 106.
bool readLogLine(TextFile& file, LogEntry& entry);

// What makes a line unreadable, for a message that points at it.
struct LogLineFault {
    const char* field = "";      // "hour", "minute", "day", "year", "hours", "minutes", "hourly rate", "surcharge rate"
    const char* problem = "";    // "missing", "not a number", "out of range"
    const char* operation = "";  // the reader that refused it: "readInteger" or "readReal"
};
enum class LogRead { entry, end, damaged };
// readLogLine for callers that report a damaged line themselves: the line is
// left unread and fault says which field is wrong and how.
LogRead readLogEntry(TextFile& file, LogEntry& entry, LogLineFault& fault);
// The line number (from 1) on which the entryNumber-th entry (from 1) of the
// log at path stands: blank lines count as lines but hold no entry. A
// message about a damaged line finds it so, leaving the reading itself
// without a count.
long lineOfEntry(std::string_view path, long entryNumber);
// Writes entry as one line, CR LF at its end.
void writeLogLine(TextFile& file, const LogEntry& entry);

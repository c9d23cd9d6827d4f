#pragma once
// One entry of the log, as every reader and writer of MARLEK.DAT holds it,
// when two entries are the same, and what makes a line unreadable.

#include <cstddef>
#include <vector>
#include <cstdint>
#include <string>

#include "store/real.h"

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

// Entries are values: the same stamp (weekday, date and time of day), time
// on line and rates make the same entry, whatever the text of its line. The
// merges count equal entries by it, and the delete finds its lines by it.
bool sameEntry(const LogEntry& a, const LogEntry& b);
// Rates are the same when they are equal or the writer writes them alike.
bool sameRate(Real a, Real b);
// The same weekday, date and time of day: entries of one run.
bool sameStamp(const LogEntry& a, const LogEntry& b);

// A hash consistent with sameEntry, for tables of entries by value. The
// rates play no part (their text would have to be written): entries that
// differ in their rates alone are few.
struct EntryHash {
    std::size_t operator()(const LogEntry& entry) const;
    std::size_t operator()(const LogEntry* entry) const { return (*this)(*entry); }
};
struct SameEntry {
    bool operator()(const LogEntry& a, const LogEntry& b) const { return sameEntry(a, b); }
    bool operator()(const LogEntry* a, const LogEntry* b) const { return sameEntry(*a, *b); }
};

// For each of removed, the last entry of entries equal to it that no other
// took before: marked[i] for each entry that goes (a synced log's deletes
// and the changes merge and import journal).
std::vector<char> lastEqualEntries(const std::vector<LogEntry>& entries,
                                   const std::vector<LogEntry>& removed);

// What makes a line unreadable, for a message that points at it.
struct LogLineFault {
    const char* field =
        "";  // "hour", "minute", "day", "year", "hours", "minutes", "hourly rate", "surcharge rate"
             // or, for a date that cannot be told (store/entry_date.h), "month" too
    // "missing", "not a number", "out of range"; for a date, "not a month
    // name", "not a day of its month", "not an hour of the day", "not a
    // minute of the hour"
    const char* problem = "";
    // the reader that refused it: "readInteger" or "readReal"; "readLogLine"
    // for a date
    const char* operation = "";
};

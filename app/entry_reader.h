#pragma once
// The whole log for the subcommands, one entry at a time, through the
// store's reader and pricing. A line that cannot be read, or whose date could
// not be told (a month name none of the twelve, a day the month lacks, an
// hour or minute past the clock's), ends the program with error 106 and a
// message naming the file, the line and the field.

#include <cstdint>
#include <string>

#include "app/command_line.h"
#include "app/text_output.h"
#include "store/log_file.h"
#include "store/text_file.h"

struct EntryReader {
    DateRange range;
    std::string path;  // the log, as the data directory names it
    bool found = false;
    TextFile file;
    long entriesRead = 0;  // in the file, in or out of the range
    // The current entry, its month number (1-12) and its cost in whole cents.
    LogEntry entry;
    int month = 0;
    std::int32_t cents = 0;
    // Written out before a damaged line ends the program, so that an export
    // stops exactly after the last good entry.
    TextOutput* output = nullptr;
};

// Finds the log through MARLEK.CFG's data directory. No log is an empty one.
void openEntryReader(EntryReader& scan, DateRange range);
// The next entry stamped within the range; false after the last.
bool nextEntry(EntryReader& scan);
void closeEntryReader(EntryReader& scan);

// The number of days of month (1-12) in year.
int daysInMonth(int year, int month);

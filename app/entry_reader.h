#pragma once
// The whole log for the subcommands, one entry at a time, through the
// store's reader and pricing. A line that cannot be read, or whose date could
// not be told (a month name none of the twelve, a day the month lacks, an
// hour or minute past the clock's), ends the program with error 106 and a
// message naming the file, the line and the field.

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/text_output.h"
#include "store/config_file.h"
#include "store/log_file.h"
#include "store/log_scan.h"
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

// Finds the log through MARLEK.CFG's data directory. No log is an empty one;
// a link to nothing (error 2), a directory at its name (5) or no data
// directory (3) ends the program.
void openEntryReader(EntryReader& scan, DateRange range);
// The next entry stamped within the range; false after the last.
bool nextEntry(EntryReader& scan);
void closeEntryReader(EntryReader& scan);

// The same reading over several cores: the log cut into parts (the store's
// LogView), each part's entries checked as nextEntry checks them. A part
// stops at its first problem, which is kept for it; the caller takes the
// parts' results in log order and, at the first part that stopped so, ends
// with its problem as nextEntry would (endAtProblem).
struct PartProblem {
    const char* what = nullptr;   // a date that cannot be told: "not a day of its month in the"
    const char* field = nullptr;  // "day"
};
// Opens the log as openEntryReader finds it; false (nothing opened) when
// there is none.
bool openLogParts(LogView& view, std::vector<PartProblem>& problems);
// The next entry of part index within range, with its month number and cost.
bool nextPartEntry(LogView& view, std::vector<PartProblem>& problems, std::size_t index, const DateRange& range,
                   LogEntry& entry, int& month, std::int32_t& cents);
// Ends the program with the problem of part index: the message and status
// of nextEntry for the same line.
[[noreturn]] void endAtProblem(const LogView& view, const std::vector<PartProblem>& problems, std::size_t index);

// True when a plain file is there to read at path (letter case aside); false
// when nothing stands at the name in a directory that is there. Anything
// else ends the program: a link to nothing (error 2), a directory or a FIFO
// (5), no such directory (3). A log or a configuration the subcommands cannot
// read is never taken for an empty log or the default rates.
bool fileToRead(const std::string& path);
// The rates and data directory of MARLEK.CFG, or the defaults when there is
// none; a MARLEK.CFG that is there but cannot be read ends the program.
RateSettings subcommandRates();

// The number of days of month (1-12) in year.
int daysInMonth(int year, int month);

#pragma once
// The files that `marlek import` reads, each turned into log entries before
// the log is touched: timewarrior's export and hledger's timeclock file,
// whose intervals are priced at the rates given, as a recording is, and
// Marlek's own CSV and JSON exports, which carry their rates. A reader stops
// at the first fault and names where it stands: a line of a line format, an
// element of a JSON array.

#include <string>
#include <vector>

#include "store/config_file.h"
#include "store/log_file.h"

enum class ImportFormat { none, timewarrior, timeclock, csv, json };

struct ImportedEntries {
    std::vector<LogEntry> entries;  // in the order of the input
    // timewarrior's only: each interval's start in UTC, in minutes since
    // 1970. The stamp alone would take two intervals of the hour a clock
    // change repeats for one.
    std::vector<long long> startMinutes;
    // Where each interval still open stood (a line or an element); it is
    // not among the entries.
    std::vector<long> stillOpen;
};

struct ImportProblem {
    long at = 0;       // the line or element, from 1; 0 for the input as a whole
    std::string what;  // "not a date the calendar has in the date field"
};

// Whether the places of format are elements of a JSON array, not lines.
bool countsElements(ImportFormat format);

// The JSON readers read up to this many bytes past the end of the input
// (never using them): input's capacity should hold them, or the input is
// copied first.
std::size_t importPadding();

// Reads input, in format, into result; false, with problem, at the first
// fault, and then result is incomplete. rates price timewarrior's and
// timeclock's intervals. A JSON input is changed while it is read (a long
// one is read in parts over several cores, each made an array of its own)
// and is as it was after.
bool readImport(ImportFormat format, std::string& input, const RateSettings& rates,
                ImportedEntries& result, ImportProblem& problem);

// The intervals of `timew export`: a JSON array of objects whose "start"
// and "end" are UTC times, YYYYMMDDTHHMMSSZ, stamped in local time (TZ); an
// object without "end" is still open.
bool readTimewarrior(std::string& input, const RateSettings& rates, ImportedEntries& result,
                     ImportProblem& problem);
// hledger's timeclock file: "i DATE TIME [ACCOUNT  DESCRIPTION]" and
// "o DATE TIME" lines in local time, with comment and blank lines between.
bool readTimeclock(const std::string& input, const RateSettings& rates, ImportedEntries& result,
                   ImportProblem& problem);
// `marlek export --format csv` and `--format json`, read back.
bool readExportCsv(const std::string& input, ImportedEntries& result, ImportProblem& problem);
bool readExportJson(std::string& input, ImportedEntries& result, ImportProblem& problem);

// The time on line of an interval of seconds: rounded to the nearest
// minute, half a minute up; null, or what is wrong with it ("an interval of
// 100 hours or more").
const char* intervalMinutes(long long seconds, int& minutes);

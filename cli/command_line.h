#pragma once
// The command line: `marlek` alone is the full-screen program; the
// subcommands add an entry, report totals and export the log for the tools
// people already use. Parsing is apart from running so that every argument
// line can be checked without touching a file.

#include <string>
#include <string_view>
#include <vector>

#include "store/clock_stamp.h"

enum class Command { fullScreen, help, version, add, report, exportLog };
enum class ReportPeriod { year, month, day };
enum class ExportFormat { none, csv, json, journal, timeclock };

// A calendar date as one number, yyyymmdd, so that ranges compare as integers.
using DateNumber = int;
inline constexpr DateNumber earliestDate = 0;
inline constexpr DateNumber latestDate = 99999999;
inline DateNumber dateNumber(int year, int month, int day) {
    return year * 10000 + month * 100 + day;
}

// Stamps are taken by their date, both ends included.
struct DateRange {
    DateNumber from = earliestDate;
    DateNumber to = latestDate;
};

inline constexpr const char* defaultAccount = "expenses:online";
inline constexpr const char* defaultAgainst = "liabilities:service";
inline constexpr const char* defaultTimeAccount = "online:service";

struct CommandLine {
    Command command = Command::fullScreen;
    bool helpAsked = false;                // the subcommand's own --help
    std::vector<std::string> directories;  // each -C DIR, in order
    // add
    int hoursOnLine = 0;
    int minutesOnLine = 0;
    bool stampGiven = false;  // --at; otherwise the clock now
    ClockStamp stamp;
    // report
    ReportPeriod period = ReportPeriod::month;
    bool chart = false;
    // report and export
    DateRange range;
    // export
    ExportFormat format = ExportFormat::none;
    std::string account;  // empty: the format's default
    std::string against;
};

// Fills line from the arguments after the program's name. False on a usage
// error, with error holding its one line (without "marlek: "); line.command
// then says whose usage to show.
bool parseCommandLine(const std::vector<std::string_view>& arguments, CommandLine& line,
                      std::string& error);

// The usage of the program (Command::fullScreen, help, version) or of one
// subcommand, ending with a line end.
std::string_view usageText(Command command);

// "H:MM" (hours 0-99, minutes 00-59) or whole minutes "M" (0-5999).
bool parseDuration(std::string_view text, int& hours, int& minutes);
// "YYYY-MM-DD", a date that exists, year 1900 to 9999.
bool parseDate(std::string_view text, int& year, int& month, int& day);
// "YYYY-MM-DD HH:MM", or with ":SS" after it (dropped): the stamp with its
// weekday and month names.
bool parseStamp(std::string_view text, ClockStamp& stamp);

// Runs the program for the arguments after its name; gives the exit status.
// Not used for the full-screen program, which main starts itself.
int runCommandLine(const CommandLine& line);

#pragma once
// What every subcommand shares in reading its arguments: glibc's
// getopt_long over the subcommand's own list (options before or after the
// operands, `--` ending them, `--opt=V` and `--opt V`, unambiguous
// abbreviations), the usage errors it finds, and the forms of the values.
// Parsing touches no file, so every argument line can be checked on its own.

#include <getopt.h>

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/calendar.h"
#include "store/clock_stamp.h"

// A subcommand's arguments as getopt_long takes them: values[0] is the
// subcommand's name, which prefixes its usage errors.
struct Arguments {
    int count = 0;
    char** values = nullptr;
    std::string_view name;   // the subcommand's, before its usage errors
    bool helpAsked = false;  // -h or --help anywhere among the options
    bool started = false;    // getopt_long's scan of these values begun
    std::string error;       // the first usage error, without "marlek: "
};

enum class Parsed { run, help, usageError };

// What an option's value is, as the usage error for a missing one words it:
// "-C needs a directory". An option without a row here needs "a value".
struct ValueName {
    int code;                // its short letter or longOptions' value
    std::string_view words;  // "a directory"
};

// The next option of args (getopt_long's code: its short letter or the
// value given in longOptions), or -1 after the last one. -h and --help set
// helpAsked and are not returned; an unknown, ambiguous or incomplete option
// is kept as the usage error and skipped, so that a later --help still
// shows the help. shortOptions is as getopt's, without the ':' that tells a
// missing value apart (a leading '+' stops at the first operand).
int nextOption(Arguments& args, const char* shortOptions, const option* longOptions,
               std::span<const ValueName> valueNames = {});
// The operands, in order, once nextOption has given -1.
std::vector<std::string_view> operandsOf(const Arguments& args);
// Keeps "NAME: message" (or the message alone, with no name) as the usage
// error unless one came first.
void usageProblem(Arguments& args, std::string_view message);
// Help if asked, else a usage error if one was found, else run.
Parsed parseOutcome(const Arguments& args);

// The text between single quotes, as usage errors show what was typed.
std::string quoted(std::string_view text);

// An option that takes one of a few words: a row per value, with its name.
// Any table whose rows have a name (a format's, say) is chosen from alike.
template <typename Value>
struct Choice {
    std::string_view name;
    Value value;
};

// The names of rows as a usage error lists them: "year, month or day".
template <typename Rows>
std::string choiceNames(const Rows& rows) {
    std::string names;
    std::size_t left = std::size(rows);
    for (const auto& row : rows) {
        names += row.name;
        if (--left > 0) names += left == 1 ? " or " : ", ";
    }
    return names;
}

// The row of rows named typed; else nullptr, after the usage error
// "OPTION: not a WHAT: 'typed' (a, b or c)".
template <typename Rows>
const auto* chosenRow(Arguments& args, std::string_view option, std::string_view what,
                      std::string_view typed, const Rows& rows) {
    for (const auto& row : rows)
        if (row.name == typed) return &row;
    usageProblem(args, std::string(option) + ": not a " + std::string(what) + ": " +
                           quoted(typed) + " (" + choiceNames(rows) + ")");
    return static_cast<decltype(&*std::begin(rows))>(nullptr);
}

// The same into value, which a word not among choices leaves as it was.
template <typename Value, std::size_t count>
void takeChoice(Arguments& args, std::string_view option, std::string_view what,
                std::string_view typed, const Choice<Value> (&choices)[count], Value& value) {
    if (const Choice<Value>* chosen = chosenRow(args, option, what, typed, choices))
        value = chosen->value;
}

// Stamps are taken by their date, both ends included. Without --from or --to
// the range holds the years of four digits, as a date typed does; a stamp of
// a later year is in no range.
inline constexpr CalendarDate earliestDate{0, 1, 1};
inline constexpr CalendarDate latestDate{9999, 12, 31};
struct DateRange {
    CalendarDate from = earliestDate;
    CalendarDate to = latestDate;
};

// --from DATE and --to DATE (codes 'f' and 't' in longOptions), as report
// and export take them; false for another code.
bool takeRangeOption(Arguments& args, int code, DateRange& range);
// Ends a range's parsing: --from may not be after --to.
void checkRange(Arguments& args, const DateRange& range);

// --at's value (optarg), as add, start and stop take it: the stamp, and
// given set; otherwise the usage error.
void takeAtOption(Arguments& args, ClockStamp& stamp, bool& given);

// The value of text made of one to most digits and nothing else.
bool digitsValue(std::string_view text, int& value, std::size_t most = 4);

// "H:MM" (hours 0-99, minutes 00-59) or whole minutes "M" (0-5999).
bool parseDuration(std::string_view text, int& hours, int& minutes);
// "YYYY-MM-DD", a date that exists, year 1900 to 9999.
bool parseDate(std::string_view text, int& year, int& month, int& day);
// "YYYY-MM-DD HH:MM" or "YYYY-MM-DDTHH:MM" (the form the JSON export
// writes), either with ":SS" after it (dropped): the stamp with its weekday
// and month names.
bool parseStamp(std::string_view text, ClockStamp& stamp);
// An account name both hledger and ledger take whole.
bool goodAccountName(std::string_view name);

// --month-starts DAY, as report and check take it: a day of the month, 1 to 31.
void takeMonthStart(Arguments& args, const char* value, int& day);
// An amount of money in dollars, "40", "39.5" or "39.50" (at most nine digits
// before the point, two after it), above nothing: its cents.
bool parseAmount(std::string_view text, std::int64_t& cents);

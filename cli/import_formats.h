#pragma once
// The files that `marlek import` reads, a row each (a new format is a row
// here and a file of its own), each turned into log entries before the log
// is touched: timewarrior's export and hledger's timeclock file, whose
// intervals are priced at the rates given, as a recording is, and Marlek's
// own CSV and JSON exports, which carry their rates. A reader stops at the
// first fault and names where it stands: a line of a line format, an
// element of a JSON array. The parser, its message and the usage are made
// from the rows.

#include <string>
#include <string_view>

#include "cli/csv_format.h"
#include "cli/import_text.h"
#include "cli/json_format.h"
#include "cli/timeclock_format.h"
#include "cli/timewarrior_format.h"
#include "store/rate_settings.h"

struct ImportFormat {
    std::string_view name;  // after --format
    // In the usage; a row without its own is told with the next, "csv, json".
    std::string_view about = {};
    // Reads input into result; false, with problem, at the first fault, and
    // then result is incomplete. rates price the intervals of a format that
    // has no rates of its own. A reader may change input while it reads, and
    // leaves it as it was.
    bool (*read)(std::string& input, const RateSettings& rates, ImportedEntries& result,
                 ImportProblem& problem) = nullptr;
    // What its places are, as the messages count them: "line" or "element".
    std::string_view place = "line";
    // What the message calls an interval left open.
    std::string_view stillOpen = "an interval still open";
    // Marlek's own exports: each copy of an entry is one the log held.
    bool eachCopyCounts = false;
};

inline constexpr ImportFormat importFormats[] = {
    {.name = "timewarrior",
     .about = "the JSON of 'timew export'; its UTC times are stamped in local time (TZ); an "
              "interval still open is skipped",
     .read = readTimewarrior,
     .place = "element"},
    {.name = "timeclock",
     .about = "hledger's i and o lines, in local time; an i without its o is skipped",
     .read = readTimeclock,
     .stillOpen = "an i without its o"},
    {.name = "csv", .read = readCsv, .eachCopyCounts = true},
    {.name = "json",
     .about = "marlek's own exports, read back with their rates",
     .read = readJson,
     .place = "element",
     .eachCopyCounts = true},
};

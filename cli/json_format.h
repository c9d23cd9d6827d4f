#pragma once
// Marlek's JSON, for a script: one array of objects, an entry each on a line
// of its own; and the same read back by the import, the entries with their
// own rates.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/export_text.h"
#include "cli/import_text.h"
#include "cli/text_output.h"
#include "store/log_entry.h"
#include "store/rate_settings.h"

// The keys of an entry's object, in the order they are written. The cost is
// for the reader's eye: the import works it out again from the rates.
inline constexpr std::string_view jsonKeys[] = {"start",       "weekday",        "minutes",
                                                "hourly_rate", "surcharge_rate", "cost"};

// text as a JSON string, quotes included, its quotes, backslashes and
// control characters escaped, a byte past ASCII in UTF-8: at most 2 bytes
// and 6 a byte of text.
char* putJsonString(char* at, std::string_view text);

void putJsonStart(TextOutput& out, const ExportSettings& settings);
// The object of an entry on a line of its own, after a comma unless first.
char* putJsonEntry(char* at, const ExportSettings& settings, const LogEntry& entry, int month,
                   std::int32_t cents, bool first);
void putJsonEnd(TextOutput& out, long entries);

// The export read back, each object an entry with its own rates (rates are
// not wanted); false, with problem, at the first fault. input is changed
// while it is read (a long one is read in parts over several cores, each
// made an array of its own) and is as it was after.
bool readJson(std::string& input, const RateSettings& rates, ImportedEntries& result,
              ImportProblem& problem);

// The import's readers on any bytes, the first choosing the format: each
// either reads entries or names a problem, never both nor neither, and
// leaves the input as it was. What it reads is an entry the log can hold,
// and written out again as Marlek's CSV export it reads back the same.

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "cli/export_formats.h"
#include "cli/import_formats.h"
#include "fuzz/fuzz_support.h"
#include "store/calendar.h"
#include "store/charges.h"
#include "store/log_file.h"
#include "testing/row_named.h"

namespace {

// Holds one entry to the ranges the log can take. Minutes on line may run to 99, not 59, so 1:75
// passes, and the day is held to 1 to 31 whatever the month.
void checkEntry(const LogEntry& entry) {
    if (monthNumber(entry.monthName) == 0) propertyFailed("not a month name: " + entry.monthName);
    if (entry.weekdayName.size() != 3) propertyFailed("a weekday name not of three bytes");
    if (entry.hoursOnLine > 99 || entry.minutesOnLine > 99)
        propertyFailed("a time on line past 99:99");
    if (entry.hour > 23 || entry.minute > 59 || entry.day < 1 || entry.day > 31)
        propertyFailed("a stamp past the clock or the calendar");
    if (entry.year < 1900 || entry.year > 9999) propertyFailed("a year before 1900 or past 9999");
    // Cents must fit a signed 32-bit number, at most 21,474,836.47 in dollars. This runs before
    // csvOf asks entryCents for the same entry's cost.
    std::int32_t cents = 0;
    if (!entryCentsInRange(entry, cents)) propertyFailed("a cost beyond 32-bit cents");
}

// Builds the export in memory, the start first and then the entries in their given order, and
// returns a string of its own, since out ends with the call.
std::string csvOf(const std::vector<LogEntry>& entries) {
    const ExportSettings settings = exportSettingsOf(rowNamed(exportFormats, "csv"), "", "");
    TextOutput out{{}, 0, -1};
    putExportStart(out, settings);
    for (const LogEntry& entry : entries)
        putExportEntry(out, settings, entry, monthNumber(entry.monthName), entryCents(entry),
                       false);
    return std::string(written(out));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // A fixed zone with summer time, one hour ahead of UTC in winter and two in summer, replaces
    // the machine's own, so an input gives the same result anywhere.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // The remainder makes any first byte a valid index into the formats. The reader gets only the
    // bytes after it, so an input of one byte tests empty text.
    const ImportFormat& format = importFormats[data[0] % std::size(importFormats)];
    const std::string original(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string input = original;
    ImportedEntries result;
    ImportProblem problem;
    const bool read = format.read(input, RateSettings{}, result, problem);
    if (input != original) propertyFailed("the input was left changed");
    if (!read) {
        if (problem.what.empty() || problem.at < 0) propertyFailed("a problem without its words");
        return 0;
    }
    for (const LogEntry& entry : result.entries) checkEntry(entry);
    // Only the timewarrior reader fills startMinutes, one for each entry; after any other reader
    // it must be empty.
    if (format.read == readTimewarrior ? result.startMinutes.size() != result.entries.size()
                                       : !result.startMinutes.empty())
        propertyFailed("a start in UTC not for each interval of timewarrior");
    std::string again = csvOf(result.entries);
    ImportedEntries back;
    if (!readCsv(again, RateSettings{}, back, problem))
        propertyFailed("the CSV of what was read does not read: " + problem.what);
    // The loop below indexes both lists by the same i, so the counts have to agree first.
    if (back.entries.size() != result.entries.size())
        propertyFailed("the CSV read back another count");
    for (std::size_t i = 0; i < back.entries.size(); ++i)
        if (logLineText(back.entries[i]) != logLineText(result.entries[i]))
            propertyFailed("the CSV read back another entry: " + logLineText(back.entries[i]));
    return 0;
}

#pragma once
// The whole log for the subcommands, one entry at a time, through the
// store's reader and pricing. A line that cannot be read, or whose date could
// not be told (a month name none of the twelve, a day the month lacks, an
// hour or minute past the clock's), ends the program with error 106 and a
// message naming the file, the line and the field.

#include <cstdint>
#include <string>

#include "cli/arguments.h"
#include "cli/text_output.h"
#include "store/charges.h"
#include "store/config_file.h"
#include "store/log_file.h"
#include "store/log_scan.h"
#include "store/text_file.h"

// The log read over several cores: cut into parts (the store's LogView),
// each part's entries checked as they are read. A part stops at its first
// problem, which is kept for it; the caller takes the parts' results in log
// order and, at the first part that stopped so, ends with its problem
// (endAtProblem), as a reading from the front would end.

// Finds the log through MARLEK.CFG's data directory and opens it; false
// (nothing opened) when there is none. A link to nothing (error 2), a
// directory at its name (5) or no data directory (3) ends the program.
bool openLogParts(LogView& view);
// The next entry of part index within range, with its month number and cost,
// priced through the reader's memo. A line whose date cannot be told
// (store/entry_date.h) stops the part as a damaged one.
// Inline: every entry of report and export passes.
inline bool nextPartEntry(LogView& view, std::size_t index, const DateRange& range,
                          LogEntry& entry, int& month, std::int32_t& cents, CentsMemo& memo) {
    LogPart& part = view.parts[index];
    while (readDatedPartEntryHere(part, entry, month)) {
        const CalendarDate date{entry.year, month, entry.day};
        if (date < range.from || date > range.to) continue;
        if (!memoCentsInRange(memo, entry, cents)) {
            failPart(part, 207, "roundToInteger");
            return false;
        }
        return true;
    }
    return false;
}
// Ends the program with the problem of part index: "marlek: MARLEK.DAT line
// 17: not a number in the hours field", status 106, or the runtime error.
[[noreturn]] void endAtProblem(const LogView& view, std::size_t index);

// The rates and data directory of MARLEK.CFG, as loadRateSettings reads
// them: the defaults when there is none; a MARLEK.CFG that is there but
// cannot be read ends the program.
RateSettings subcommandRates();

// The log of settings read whole for a change (merge, import): under the
// lock, or for a dry run, which writes nothing, without it.
struct LogSession;
void beginLogSession(LogSession& session, const RateSettings& settings, bool dryRun);

/*
 * Handles the subcommand that adds one entry to the log. parseAdd turns the arguments into
 * AddOptions; runAdd builds the entry from them, records it, then prints its row and the month's
 * total through putRecordedEntries.
 */
#include "cli/add_command.h"

#include "cli/entry_reader.h"
#include "cli/entry_rows.h"
#include "cli/text_output.h"
#include "store/clock.h"
#include "store/number_forms.h"
#include "store/recorder.h"

Parsed parseAdd(Arguments& args, AddOptions& options) {
    static const option longOptions[] = {
        {"at", required_argument, nullptr, 'a'}, {"help", no_argument, nullptr, 'h'}, {}};
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;)
        if (code == 'a') takeAtOption(args, options.stamp, options.stampGiven);
    const std::vector<std::string_view> operands = operandsOf(args);
    if (operands.empty())
        usageProblem(args, "needs a DURATION");
    else if (!parseDuration(operands[0], options.hoursOnLine, options.minutesOnLine))
        usageProblem(args, "not a duration: " + quoted(operands[0]) +
                               " (H:MM, or whole minutes up to 5999)");
    else if (operands.size() > 1)
        usageProblem(args, "unexpected argument " + quoted(operands[1]));
    return parseOutcome(args);
}

int runAdd(const AddOptions& line) {
    ClockStamp stamp = line.stamp;
    // The clock is read only when no stamp was given on the command line.
    if (!line.stampGiven) captureClock(stamp);
    // One reading of the configuration gives both the rates and the log's
    // directory.
    const RateSettings settings = subcommandRates();
    LogEntry entry = makeLogEntry(stamp, line.hoursOnLine, line.minutesOnLine, settings);
    Real monthTotal = 0;
    recordLogEntry(entry, settings, monthTotal);

    TextOutput out;
    putRecordedEntries(out, {entry}, monthTotal);
    flushOutput(out);
    return 0;
}

void putRecordedEntries(TextOutput& out, const std::vector<LogEntry>& entries, Real monthTotal) {
    for (const LogEntry& entry : entries) {
        putText(out, browsedRow(entry));
        putChar(out, '\n');
    }
    // entries must not be empty, since back() has no element to return then. The total line names
    // the last entry's month and year, so monthTotal has to belong to that month.
    const LogEntry& last = entries.back();
    putText(out, "TOTAL COST FOR ");
    putText(out, last.monthName);
    putChar(out, ' ');
    putInteger(out, last.year);
    putText(out, " : $");
    putText(out, moneyForm(monthTotal));
    putChar(out, '\n');
}

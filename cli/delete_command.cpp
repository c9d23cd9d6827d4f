/*
 * Removes entries from the log by last entry, by date and time, or by a range of dates.
 * parseDelete turns the arguments into DeleteOptions, noting usage problems as it goes and leaving
 * the outcome to parseOutcome. runDelete hands the selection to a LogDeletion, prints the matching
 * entries, and only then commits, unless it is a dry run or nothing matched.
 */
#include "cli/delete_command.h"

#include "cli/entry_reader.h"
#include "cli/entry_rows.h"
#include "cli/text_output.h"
#include "store/charges.h"
#include "store/data_files.h"
#include "store/file_names.h"
#include "store/log_file.h"

namespace {

// One choice only: a second is a usage error.
void choose(Arguments& args, DeleteOptions& options, DeleteChoice choice) {
    // The same choice given again passes, which is what lets --from and --to, both of them dates,
    // stand together.
    if (options.chosen && options.selection.choice != choice)
        usageProblem(args, "--last, --at and --from/--to choose apart: give one");
    options.chosen = true;
    options.selection.choice = choice;
}

}  // namespace

Parsed parseDelete(Arguments& args, DeleteOptions& options) {
    static const option longOptions[] = {
        {"last", no_argument, nullptr, 'l'},       {"at", required_argument, nullptr, 'a'},
        {"time", required_argument, nullptr, 'T'}, {"from", required_argument, nullptr, 'f'},
        {"to", required_argument, nullptr, 't'},   {"dry-run", no_argument, nullptr, 'n'},
        {"help", no_argument, nullptr, 'h'},       {}};
    DeleteSelection& selection = options.selection;
    DateRange range;
    // Options come in any order, --time perhaps before --at, so what depends on more than one of
    // them is noted here and checked after the loop.
    bool fromGiven = false, toGiven = false, timeGiven = false;
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        // optarg is null for an option without a value, and a string_view must not be made from a
        // null pointer.
        const std::string_view value = optarg != nullptr ? optarg : "";
        if (code == 'n') {
            options.dryRun = true;
        } else if (code == 'l') {
            choose(args, options, DeleteChoice::last);
        } else if (code == 'a') {
            choose(args, options, DeleteChoice::stamp);
            ClockStamp stamp;
            if (!parseStamp(value, stamp)) {
                usageProblem(args, "--at: not a date and time: " + quoted(value) +
                                       " (\"YYYY-MM-DD HH:MM\")");
                // The selection's date and time stay unset, but the loop goes on, so that problems
                // in later arguments are found too.
                continue;
            }
            selection.year = stamp.year;
            selection.month = monthNumber(stamp.monthName);
            selection.day = stamp.day;
            selection.hour = stamp.hour;
            selection.minute = stamp.minute;
        } else if (code == 'T') {
            // The selection holds the duration as one total in minutes: 1:30 becomes 1 * 60 + 30 =
            // 90. timeGiven is set even for a bad value, so the check that --time goes with --at
            // still runs.
            int hours = 0, minutes = 0;
            timeGiven = true;
            if (parseDuration(value, hours, minutes))
                selection.minutesOnLine = hours * 60 + minutes;
            else
                usageProblem(args, "--time: not a duration: " + quoted(value) +
                                       " (H:MM, or whole minutes up to 5999)");
        } else if (takeRangeOption(args, code, range)) {
            choose(args, options, DeleteChoice::dates);
            (code == 'f' ? fromGiven : toGiven) = true;
        }
    }
    if (const std::vector<std::string_view> operands = operandsOf(args); !operands.empty())
        usageProblem(args, "unexpected argument " + quoted(operands[0]));
    if (!options.chosen) usageProblem(args, "needs --last, --at or --from and --to");
    if (timeGiven && selection.choice != DeleteChoice::stamp)
        usageProblem(args, "--time is for --at");
    if (selection.choice == DeleteChoice::dates) {
        // Both ends, so that a date typed alone never takes the rest of the log.
        if (!fromGiven || !toGiven) usageProblem(args, "--from and --to go together");
        checkRange(args, range);
        selection.from = range.from;
        selection.to = range.to;
    }
    return parseOutcome(args);
}

// Returns 0 if at least one entry matched, in a dry run too, and nothingMatchedStatus if none did
// or there is no log.
int runDelete(const DeleteOptions& line) {
    const RateSettings settings = subcommandRates();
    TextOutput out;
    // No log: nothing to match, and no lock taken for it.
    if (std::string path; !findFileToRead(logPath(settings), path, NotAFile::ends)) {
        putText(out, "0 removed\n");
        flushOutput(out);
        return nothingMatchedStatus;
    }
    LogDeletion deletion;
    // From here on the deletion is open, and endLogDeletion has to follow whether or not it is
    // committed.
    beginLogDeletion(deletion, line.selection, settings.dataDirectory, line.dryRun);
    // The rows are made and written before the log is replaced: what goes is
    // told first, and a cost too large to show, or output that cannot be
    // written, ends the program with the log as it was.
    std::string rows;
    // Gathered in one string first, so that if a later entry's cost ends the program, no rows of
    // earlier entries have been put out.
    for (const LogEntry& entry : deletion.removed) putChangeRow(rows, "- ", entry);
    putText(out, rows);
    flushOutput(out);
    // With nothing matched the log is not replaced at all.
    if (!line.dryRun && !deletion.removed.empty()) commitLogDeletion(deletion);
    endLogDeletion(deletion);
    // Told after the commit, so the count does not appear for a deletion that failed there; in a
    // dry run it is the number that would go.
    putInteger(out, static_cast<std::int64_t>(deletion.removed.size()));
    putText(out, " removed\n");
    flushOutput(out);
    return deletion.removed.empty() ? nothingMatchedStatus : 0;
}

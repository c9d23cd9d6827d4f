#include "cli/add_command.h"

#include "store/clock.h"
#include "cli/entry_reader.h"
#include "cli/text_output.h"
#include "browser/browser_screen.h"
#include "store/number_forms.h"
#include "store/recorder.h"

int runAdd(const CommandLine& line) {
    ClockStamp stamp = line.stamp;
    if (!line.stampGiven) captureClock(stamp);
    // One reading of the configuration gives both the rates and the log's
    // directory.
    const RateSettings settings = subcommandRates();
    LogEntry entry = makeLogEntry(stamp, line.hoursOnLine, line.minutesOnLine, settings);
    Real monthTotal = 0;
    recordLogEntry(entry, settings, monthTotal);

    std::string row = formatBrowserRow(browserEntryFrom(entry));
    row.erase(row.find_last_not_of(' ') + 1);
    TextOutput out;
    putText(out, row);
    putText(out, "\nTOTAL COST FOR ");
    putText(out, entry.monthName);
    putChar(out, ' ');
    putInteger(out, entry.year);
    putText(out, " : $");
    putText(out, moneyForm(monthTotal));
    putChar(out, '\n');
    flushOutput(out);
    return 0;
}

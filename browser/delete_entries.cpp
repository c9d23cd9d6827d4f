#include "browser/delete_entries.h"

#include <utility>

#include "browser/browser_screen.h"
#include "console/keyboard.h"
#include "store/log_delete.h"
#include "store/log_file.h"

namespace {

// The log line a table entry was loaded from.
LogEntry logEntryOf(const BrowserEntry& entry) {
    LogEntry line;
    line.weekdayName = nameText(entry.weekdayName);
    line.monthName = nameText(entry.monthName);
    line.hour = entry.hour;
    line.minute = entry.minute;
    line.day = entry.day;
    line.year = entry.year;
    line.hoursOnLine = entry.hoursOnLine;
    line.minutesOnLine = entry.minutesOnLine;
    line.hourlyRate = entry.hourlyRate;
    line.surchargeRate = entry.surchargeRate;
    return line;
}

}  // namespace

bool confirmAndDelete(const BrowserTable& table, bool& done, bool& logChanged) {
    showPrompt(deletePrompt);
    int key = 0;
    do key = readKey();
    while (key != 'Y' && key != 'y' && key != 'N' && key != 'n');

    if (key == 'N' || key == 'n') {
        drawTotalLabel();
        return false;
    }
    EntriesToDelete selected;
    for (const BrowserEntry& entry : table.entries)
        if (entry.selected) addEntryToDelete(selected, logEntryOf(entry));
    // The browser opens again on the log as it now is, whatever another copy
    // did to it meanwhile.
    if (deleteLogEntries(std::move(selected), table.dataDirectory).kept > 0) done = false;
    logChanged = true;
    return true;
}

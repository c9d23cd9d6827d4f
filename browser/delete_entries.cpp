#include "browser/delete_entries.h"

#include <utility>

#include "browser/browser_screen.h"
#include "console/keyboard.h"
#include "store/log_delete.h"
#include "store/log_file.h"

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
    // Each the log line it was loaded from.
    for (const BrowserEntry& row : table.entries)
        if (row.entry.selected) addEntryToDelete(selected, entryFromCompact(row.entry));
    // The browser opens again on the log as it now is, whatever another copy
    // did to it meanwhile.
    if (deleteLogEntries(std::move(selected), table.dataDirectory).kept > 0) done = false;
    logChanged = true;
    return true;
}

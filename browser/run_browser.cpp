/*
 * Runs one opening of the log browser: loads the log into a table, then loops over keys until
 * ENTER or a confirmed delete. The table lives for that opening only; browse keeps the cursor and
 * selection state beside it and redraws the list before each wait for a command key.
 */
#include "browser/run_browser.h"

#include "browser/browse_state.h"
#include "browser/browser_screen.h"
#include "browser/browser_table.h"
#include "browser/delete_entries.h"
#include "browser/print_entries.h"
#include "console/colors.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace {

bool accepted(int key) {
    return key == keyExtended || key == keyEnter || key == ' ' || key == 'D' || key == 'd' ||
           key == 'P' || key == 'p';
}

void browse(BrowserTable& table, bool& done, bool& logChanged) {
    BrowseState state;
    startBrowsing(state, table);
    setForeground(color::green);
    setBackground(color::black);
    const bool empty = table.entryCount == 0;
    for (;;) {
        drawBrowserList(table, state.topIndex, state.selectedTotal);
        int key = 0;
        do key = readKey();
        while (!accepted(key));

        if (key == keyExtended) {
            // The scan code is used up here: Down's code is the letter P.
            moveByScanCode(state, table, readKey());
            continue;
        }
        if (key == keyEnter) return;
        if (empty) continue;  // only ENTER means anything without entries
        if (key == ' ') {
            switchSelection(state, table);
        } else if ((key == 'D' || key == 'd') && state.selectionMode) {
            // A confirmed delete ends the loop, because the table still holds the rows just
            // deleted; a refusal goes on with the selection intact.
            if (confirmAndDelete(table, done, logChanged)) return;
        } else if (key == 'P' || key == 'p') {
            printEntries(table, state.selectionMode, state.selectedTotal);
        }
    }
}

}  // namespace

void runBrowser(bool& done, bool& logChanged, LogCounts& counts) {
    // Set before loading, so a missing log also leaves it true. logChanged is not reset here: the
    // caller must give it a starting value.
    done = true;
    drawBrowserFrame();
    BrowserTable table;
    if (loadBrowserTable(table, counts)) {
        browse(table, done, logChanged);
    } else {
        showLogNotFound();
        readKey();
    }
    clearBrowserArea();
}

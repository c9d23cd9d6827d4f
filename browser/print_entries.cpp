/*
 * Sends browser rows to the printer. printEntries settles which rows are wanted, asking only in
 * selection mode, and passes that choice to printRows, which formats and prints them.
 */
#include "browser/print_entries.h"

#include "browser/browser_screen.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/screen.h"
#include "store/number_forms.h"

void printRows(const BrowserTable& table, bool selectedOnly) {
    for (const BrowserEntry& entry : table.entries) {
        if (selectedOnly && !entry.entry.selected) continue;
        printText(formatBrowserRow(entry));
        printLineEnd();
    }
    // Printed even when no row passed the filter, so such a listing is a single empty line.
    printLineEnd();
    closePrinter();
}

void printEntries(const BrowserTable& table, bool selectionMode, Real selectedTotal) {
    bool selectedOnly = false;
    if (selectionMode) {
        showPrompt(printPrompt);
        int key = 0;
        do key = readKey();
        while (key != 'A' && key != 'a' && key != 'S' && key != 's');
        selectedOnly = key == 'S' || key == 's';
        drawTotalLabel();
        writeText(moneyForm(selectedTotal));
    }
    printRows(table, selectedOnly);
}

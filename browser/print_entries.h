#pragma once
// Printing the loaded entries, or the selected run, one row per line.

#include "browser/browser_table.h"
#include "store/real.h"

// In selection mode asks "All or Selected?" over the total line first and
// draws the total line again after the answer. Every printed entry is its
// browser row and a line end; an empty line follows the listing.
void printEntries(const BrowserTable& table, bool selectionMode, Real selectedTotal);

// The printing itself: every entry, or only the selected ones.
void printRows(const BrowserTable& table, bool selectedOnly);

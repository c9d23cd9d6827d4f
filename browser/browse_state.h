#pragma once
// The browser's cursor and selection. The cursor entry is topIndex + 2 (list
// row 18). In selection mode exactly the entries from the anchor to the
// cursor, both included, are selected, and the total is their cost.

#include <cstdint>

#include "browser/browser_table.h"
#include "store/real.h"

struct BrowseState {
    int topIndex = -1;  // entry on list row 16; -1 puts the cursor on entry 1
    bool selectionMode = false;
    int anchorIndex = 0;  // the cursor entry when selection mode was switched on
    // The running total in whole cents: every cost is a whole number of
    // cents, so adding and taking away in cents never leaves a residue
    // (a selection back at one free entry shows 0.00, not -0.00).
    std::int64_t selectedCents = 0;
    Real selectedTotal = 0;  // selectedCents in dollars
};

inline int cursorIndex(const BrowseState& state) { return state.topIndex + 2; }

// Cursor on entry 1, browsing, nothing selected: the table's entries are as
// the loader gives them, none selected.
void startBrowsing(BrowseState& state, BrowserTable& table);
// Acts on the scan code of an extended key: Up, Down, PgUp, PgDn; any other
// code, and any key in a log without entries, does nothing.
void moveByScanCode(BrowseState& state, BrowserTable& table, int scanCode);
// SPACE: selection mode on (the cursor entry alone selected) or off (none).
void switchSelection(BrowseState& state, BrowserTable& table);

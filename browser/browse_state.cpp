/*
 * Moves the browser's cursor and keeps the marked entries and their total in step with it. Keys
 * arrive through moveByScanCode and switchSelection; a step shifts topIndex first, then marks or
 * unmarks the entries passed, according to their side of the anchor. Mark and total change
 * together in select and unselect, so a step costs a few additions however long the selection is.
 */
#include "browser/browse_state.h"

#include "console/keyboard.h"
#include "store/number_forms.h"

namespace {

// Rounds because a cost such as 1.07 has no exact binary form, and its product with 100 may miss
// 107 by a hair.
std::int64_t centsOf(const BrowserEntry& entry) { return roundToInteger(entry.cost * 100); }

void setTotal(BrowseState& state, std::int64_t cents) {
    state.selectedCents = cents;
    state.selectedTotal = static_cast<Real>(cents) / 100;
}

// Adds the cost without looking at the mark, so the entry must not be selected yet, or it would
// count twice.
void select(BrowseState& state, BrowserTable& table, int index) {
    BrowserEntry& entry = entryAt(table, index);
    entry.entry.selected = true;
    setTotal(state, state.selectedCents + centsOf(entry));
}

void unselect(BrowseState& state, BrowserTable& table, int index) {
    BrowserEntry& entry = entryAt(table, index);
    entry.entry.selected = false;
    setTotal(state, state.selectedCents - centsOf(entry));
}

void toggle(BrowseState& state, BrowserTable& table, int index) {
    if (entryAt(table, index).entry.selected) {
        unselect(state, table, index);
    } else {
        select(state, table, index);
    }
}

void moveUp(BrowseState& state, BrowserTable& table) {
    if (state.topIndex == -1) return;  // already on entry 1
    --state.topIndex;
    if (!state.selectionMode) return;
    const int c = cursorIndex(state);
    // Above the anchor the entry just reached joins the selection; otherwise the entry just left,
    // c + 1, drops out.
    if (c < state.anchorIndex) {
        select(state, table, c);
    } else {
        unselect(state, table, c + 1);
    }
}

void moveDown(BrowseState& state, BrowserTable& table) {
    if (state.topIndex == table.entryCount - 2) return;  // already on the last entry
    ++state.topIndex;
    if (!state.selectionMode) return;
    const int c = cursorIndex(state);
    if (c > state.anchorIndex) {
        select(state, table, c);
    } else {
        unselect(state, table, c - 1);
    }
}

// The selection steps visit the five entries the cursor passes and its new
// place before the clamp, skipping those outside the table; the clamp then
// stops the cursor on the first entry.
void pageUp(BrowseState& state, BrowserTable& table) {
    state.topIndex -= 5;
    if (state.selectionMode) {
        for (int j = 0; j <= 4; ++j) {
            const int e = state.topIndex + j + 2;
            // With anchor 8 and cursor 9, topIndex goes from 7 to 2: e runs over 4 to 8 and
            // selects 4 to 7, f runs over 5 to 9 and unselects 9.
            if (e >= 1 && e < state.anchorIndex) toggle(state, table, e);
            const int f = state.topIndex + j + 3;
            if (f <= table.entryCount && f > state.anchorIndex) toggle(state, table, f);
        }
    }
    if (state.topIndex < -1) state.topIndex = -1;
}

void pageDown(BrowseState& state, BrowserTable& table) {
    state.topIndex += 5;
    if (state.selectionMode) {
        for (int j = 4; j >= 0; --j) {
            // g covers the five entries after the old cursor, h the old cursor and the four after
            // it. Neither test lets the anchor through, so it stays selected.
            const int g = state.topIndex - j + 2;
            if (g <= table.entryCount && g > state.anchorIndex) toggle(state, table, g);
            const int h = state.topIndex - j + 1;
            if (h >= 1 && h < state.anchorIndex) toggle(state, table, h);
        }
    }
    // Clamped after the toggling, which needs the full step: clamping first would shift the range
    // and toggle wrong entries.
    if (state.topIndex > table.entryCount - 3) state.topIndex = table.entryCount - 2;
}

}  // namespace

void startBrowsing(BrowseState& state, BrowserTable&) {
    // The loader gives every entry unselected: a million marks are not
    // cleared again.
    state = BrowseState{};
}

void moveByScanCode(BrowseState& state, BrowserTable& table, int scanCode) {
    // Without this, moveDown would compare topIndex with -2 and let the cursor run on.
    if (table.entryCount == 0) return;  // no entry to put the cursor on
    switch (scanCode) {
        case scan::up: moveUp(state, table); break;
        case scan::down: moveDown(state, table); break;
        case scan::pageUp: pageUp(state, table); break;
        case scan::pageDown: pageDown(state, table); break;
        default: break;
    }
}

void switchSelection(BrowseState& state, BrowserTable& table) {
    if (table.entryCount == 0) return;
    state.selectionMode = !state.selectionMode;
    if (!state.selectionMode) {
        setTotal(state, 0);
        // Exactly the entries from the anchor to the cursor are selected.
        const int cursor = cursorIndex(state);
        const int first = cursor < state.anchorIndex ? cursor : state.anchorIndex;
        const int last = cursor < state.anchorIndex ? state.anchorIndex : cursor;
        for (int i = first; i <= last; ++i) entryAt(table, i).entry.selected = false;
        return;
    }
    state.anchorIndex = cursorIndex(state);
    BrowserEntry& anchor = entryAt(table, state.anchorIndex);
    anchor.entry.selected = true;
    setTotal(state, centsOf(anchor));
}

#pragma once
// The browser's screen over rows 13 to 24: the list frame with its cursor
// row, the total box, the help texts, and the text of one entry's row.

#include <string>

#include "browser/browser_table.h"
#include "store/real.h"

// Everything that stays put while the browser is open.
void drawBrowserFrame();
// The six list rows, entry topIndex + j on row 16 + j, and the selected
// total after the frame's dollar sign.
void drawBrowserList(const BrowserTable& table, int topIndex, Real selectedTotal);
// One entry as a 43-character row, the same on screen and on paper: the
// store's browser row (store/browser_row.h) of the table's entry.
std::string formatBrowserRow(const BrowserEntry& entry);
// Rows 13 to 24 blank on blue; the cursor ends at column 1, row 25.
void clearBrowserArea();

// "MARLEK.DAT NOT FOUND" on the cursor row.
void showLogNotFound();
// A 32-character prompt over the total line, in yellow.
void showPrompt(const char* text);
// The total line's label and dollar sign, as the frame drew them.
void drawTotalLabel();

inline constexpr const char* deletePrompt = "       ARE YOU SURE? (Y/N)      ";
inline constexpr const char* printPrompt = "     All or Selected?  (A/S)    ";

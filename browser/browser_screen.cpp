/*
 * Paints the browser using the console's cursor position and current colours. drawBrowserFrame
 * puts down the fixed parts, and drawBrowserList fills the six rows and the total inside them and
 * can be repeated without redrawing the frame. A prompt overwrites the total line; undoing it
 * takes drawTotalLabel and then drawBrowserList. Several functions set just the foreground, so the
 * background in force when they are called matters.
 */
#include "browser/browser_screen.h"

#include "console/box_chars.h"
#include "console/colors.h"
#include "console/screen.h"
#include "store/browser_row.h"
#include "store/number_forms.h"

namespace {

// The total line's label, drawn with the frame and again after a prompt.
constexpr const char* totalLabel = " TOTAL COST SELECTED  : ";

// Tied to the list layout: entry topIndex + j is on row 16 + j, and the cursor entry is topIndex +
// 2.
constexpr int cursorRow = 18;

void boxRun(char piece, int count = 1) {
    for (int n = 0; n < count; ++n) writeChar(piece);
}

void writeAt(int column, int row, const char* text) {
    moveCursor(column, row);
    writeText(text);
}

}  // namespace

std::string formatBrowserRow(const BrowserEntry& row) {
    const CompactEntry& entry = row.entry;
    BrowserRowFields fields;
    fields.hour = entry.hour;
    fields.minute = entry.minute;
    fields.weekdayName = nameText(entry.weekdayName);
    fields.day = entry.day;
    fields.monthName = nameText(entry.monthName);
    fields.year = entry.year;
    fields.hoursOnLine = entry.hoursOnLine;
    fields.minutesOnLine = entry.minutesOnLine;
    fields.cost = row.cost;
    return browserRow(fields);
}

void drawBrowserFrame() {
    setForeground(color::red);
    setBackground(color::black);

    // The frame spans columns 18 to 62: a border, 43 cells for an entry's row, and a border.
    moveCursor(18, 13);
    boxRun(box::doubleTopLeft);
    boxRun(box::doubleHorizontal, 43);
    boxRun(box::doubleTopRight);

    moveCursor(18, 14);
    boxRun(box::doubleVertical);
    setForeground(color::cyan);
    writeText("  TIME        DATE       ON-LINE    COST   ");
    setForeground(color::red);
    boxRun(box::doubleVertical);

    moveCursor(18, 15);
    boxRun(box::mixedTeeRight);
    boxRun(box::singleHorizontal, 43);
    boxRun(box::mixedTeeLeft);

    for (int row = 16; row <= 21; ++row) {
        moveCursor(18, row);
        // Tees instead of plain borders point out the cursor row, which stays in place while the
        // entries scroll through it.
        boxRun(row == cursorRow ? box::doubleTeeRight : box::doubleVertical);
        writeText(std::string(43, ' '));
        boxRun(row == cursorRow ? box::doubleTeeLeft : box::doubleVertical);
    }

    // The tees must land above the sides of the total box: 18 + 1 + 4 = 23 and 23 + 1 + 33 = 57.
    moveCursor(18, 22);
    boxRun(box::doubleBottomLeft);
    boxRun(box::doubleHorizontal, 4);
    boxRun(box::doubleTeeDown);
    boxRun(box::doubleHorizontal, 33);
    boxRun(box::doubleTeeDown);
    boxRun(box::doubleHorizontal, 4);
    boxRun(box::doubleBottomRight);

    moveCursor(23, 23);
    boxRun(box::doubleVertical);
    setForeground(color::cyan);
    writeText(totalLabel);
    setForeground(color::green);
    // The label fills columns 24 to 47, so the dollar sign stands at 48 and the blanks up to 56
    // leave room for the total.
    writeText("$        ");
    setForeground(color::red);
    boxRun(box::doubleVertical);

    moveCursor(23, 24);
    boxRun(box::doubleBottomLeft);
    boxRun(box::doubleHorizontal, 33);
    boxRun(box::doubleBottomRight);

    setForeground(color::yellow);
    // Blue stays in force on return, so a black background has to be set again before the list is
    // drawn.
    setBackground(color::blue);
    writeAt(5, 13, "Use Up/Dn");
    writeAt(5, 14, " Arrowns");
    writeAt(5, 15, "to Scroll");
    writeAt(5, 17, " Press D");
    writeAt(5, 18, "to Delete");
    writeAt(5, 20, " Press P");
    writeAt(5, 21, "to Print");
    writeAt(68, 15, "<ENTER>");
    writeAt(68, 16, "To Exit");
    writeAt(68, 19, "<SPACE>");
    writeAt(68, 20, "Selects");
}

void drawBrowserList(const BrowserTable& table, int topIndex, Real selectedTotal) {
    for (int j = 0; j < 6; ++j) {
        moveCursor(19, 16 + j);
        const int i = topIndex + j;
        // Rows beyond either end of the table have no entry: with topIndex -1, j = 0 and 1 give -1
        // and 0, and entry 1 lands on the cursor row.
        if (i >= 1 && i <= table.entryCount) {
            const BrowserEntry& row = entryAt(table, i);
            const bool selected = row.entry.selected;
            setForeground(selected ? color::lightCyan : color::green);
            // Without colour: the cursor row and the selection in reverse
            // video, a selected entry bold as well.
            if (selected)
                setMark(markReverse | markBold);
            else if (16 + j == cursorRow)
                setMark(markReverse);
            writeText(formatBrowserRow(row));
            // Reset here so that the mark does not carry over to a blank row or to the total.
            setMark(markNone);
        } else {
            // One short of the row: the last column keeps what was there.
            writeText(std::string(42, ' '));
        }
    }
    moveCursor(49, 23);
    setForeground(color::green);
    writeText(moneyForm(selectedTotal));
}

void clearBrowserArea() {
    setBackground(color::blue);
    moveCursor(1, 13);
    for (int n = 0; n < 12; ++n) {
        writeText(std::string(77, ' '));
        endLine();
    }
}

void showLogNotFound() {
    setBackground(color::black);
    setForeground(color::cyan);
    setBright();
    setMark(markBold);
    writeAt(31, cursorRow, "MARLEK.DAT NOT FOUND");
}

void showPrompt(const char* text) {
    // The 32 characters cover columns 24 to 55: the label, the dollar sign and the total's seven
    // characters.
    moveCursor(24, 23);
    setForeground(color::yellow);
    setMark(markBold);
    writeText(text);
}

// Restores columns 24 to 48; the prompt's tail in 49 to 55 stays until drawBrowserList writes the
// total over it.
void drawTotalLabel() {
    moveCursor(24, 23);
    setForeground(color::cyan);
    writeText(totalLabel);
    setForeground(color::green);
    writeText("$");
}

/*
 * Draws the opening screen from nothing: it clears to blue, then writes the banner, the credit
 * lines, the prompt, the month's total if there is one, and the key legend. Colours are state of
 * the screen that stays in force from one write to the next, so the order of the colour calls
 * decides how each piece looks.
 */
#include "app/main_screen.h"

#include <string>

#include "console/box_chars.h"
#include "console/colors.h"
#include "console/screen.h"
#include "store/number_forms.h"

namespace {

// The banner lines fill the 39 cells inside the frame exactly.
const std::string bannerName = std::string(16, ' ') + "Marlek" + std::string(17, ' ');
const std::string bannerVersion = "              Version 2.1              ";
// Credit lines: 39 characters, and 25 whose first ten are blanks.
const std::string creditLine1 = "   Time on line, and what it cost you  ";
const std::string creditLine2 = "          Priced by hour";

// The corners or sides stand in columns 20 and 60, with 39 cells between them.
void frameRow(int row, char left, char middle, char right) {
    moveCursor(20, row);
    writeChar(left);
    writeText(std::string(39, middle));
    writeChar(right);
}

// The left side is drawn in the colour the caller has set, so red must be in force on entry; it is
// put back for the right side and the rows that follow.
void bannerTextRow(int row, const std::string& text) {
    moveCursor(20, row);
    writeChar(box::doubleVertical);
    setForeground(color::yellow);
    writeText(text);
    setForeground(color::red);
    writeChar(box::doubleVertical);
}

}  // namespace

void drawMainScreen(Real monthTotal) {
    // The background comes before the clearing, so that the emptied cells turn blue.
    setBackground(color::blue);
    clearScreen();

    setForeground(color::red);
    setBackground(color::black);
    frameRow(3, box::doubleTopLeft, box::doubleHorizontal, box::doubleTopRight);
    frameRow(4, box::doubleVertical, ' ', box::doubleVertical);
    bannerTextRow(5, bannerName);
    bannerTextRow(6, bannerVersion);
    frameRow(7, box::doubleVertical, ' ', box::doubleVertical);
    frameRow(8, box::doubleBottomLeft, box::doubleHorizontal, box::doubleBottomRight);

    setForeground(color::white);
    setBackground(color::blue);
    moveCursor(21, 10);
    writeText(creditLine1);
    moveCursor(23, 11);
    writeText(creditLine2);

    setForeground(color::yellow);
    moveCursor(23, 16);
    // Without colour the prompt shows bold and the field in reverse video.
    setMark(markBold);
    writeText(" ENTER TIME ON LINE : ");
    setBackground(color::black);
    setMark(markReverse);
    writeText("     ");
    setBackground(color::blue);
    writeText(" (HH:MM)");

    // A total of zero or less leaves row 18 blank. Anything above zero is shown, even 0.001, which
    // reads 0.00.
    if (monthTotal > 0) {
        moveCursor(16, 18);
        setForeground(color::yellow);
        writeText("       TOTAL COST FOR THIS MONTH : ");
        setForeground(color::green);
        setBackground(color::black);
        writeChar('$');
        writeText(moneyForm(monthTotal));
        setBackground(color::blue);
        setForeground(color::yellow);
    }

    moveCursor(18, 21);
    writeText("   <F1> To View       <F2> To Edit Defaults");
    moveCursor(18, 23);
    writeText("                <ENTER> To Exit");
    // The prompt fills columns 23 to 44 and the blank field 45 to 49, so the cursor rests just
    // past the field.
    moveCursor(50, 16);
}

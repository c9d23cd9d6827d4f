#include "app/main_screen.h"

#include <string>

#include "console/screen.h"
#include "store/number_forms.h"

namespace {

// Code page 437 double-line box characters.
constexpr char boxTopLeft = static_cast<char>(201);
constexpr char boxTopRight = static_cast<char>(187);
constexpr char boxBottomLeft = static_cast<char>(200);
constexpr char boxBottomRight = static_cast<char>(188);
constexpr char boxHorizontal = static_cast<char>(205);
constexpr char boxVertical = static_cast<char>(186);

constexpr int red = 4, green = 2, yellow = 14, white = 15, black = 0, blue = 1;

// The banner lines fill the 39 cells inside the frame exactly.
const std::string bannerName = std::string(16, ' ') + "Marlek" + std::string(17, ' ');
const std::string bannerVersion = "              Version 2.1              ";
// Credit lines: 39 characters, and 25 whose first ten are blanks.
const std::string creditLine1 = "   Time on line, and what it cost you  ";
const std::string creditLine2 = "          Priced by hour";

void frameRow(int row, char left, char middle, char right) {
    moveCursor(20, row);
    writeChar(left);
    writeText(std::string(39, middle));
    writeChar(right);
}

void bannerTextRow(int row, const std::string& text) {
    moveCursor(20, row);
    writeChar(boxVertical);
    setForeground(yellow);
    writeText(text);
    setForeground(red);
    writeChar(boxVertical);
}

}  // namespace

void drawMainScreen(Real monthTotal) {
    setBackground(blue);
    clearScreen();

    setForeground(red);
    setBackground(black);
    frameRow(3, boxTopLeft, boxHorizontal, boxTopRight);
    frameRow(4, boxVertical, ' ', boxVertical);
    bannerTextRow(5, bannerName);
    bannerTextRow(6, bannerVersion);
    frameRow(7, boxVertical, ' ', boxVertical);
    frameRow(8, boxBottomLeft, boxHorizontal, boxBottomRight);

    setForeground(white);
    setBackground(blue);
    moveCursor(21, 10);
    writeText(creditLine1);
    moveCursor(23, 11);
    writeText(creditLine2);

    setForeground(yellow);
    moveCursor(23, 16);
    writeText(" ENTER TIME ON LINE : ");
    setBackground(black);
    writeText("     ");
    setBackground(blue);
    writeText(" (HH:MM)");

    if (monthTotal > 0) {
        moveCursor(16, 18);
        setForeground(yellow);
        writeText("       TOTAL COST FOR THIS MONTH : ");
        setForeground(green);
        setBackground(black);
        writeChar('$');
        writeText(moneyForm(monthTotal));
        setBackground(blue);
        setForeground(yellow);
    }

    moveCursor(18, 21);
    writeText("   <F1> To View       <F2> To Edit Defaults");
    moveCursor(18, 23);
    writeText("                <ENTER> To Exit");
    moveCursor(50, 16);
}

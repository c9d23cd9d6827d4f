#include "settings/defaults_menu.h"

#include <string>

#include "console/colors.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "settings/rate_editor.h"

namespace {

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// The menu covers rows 14 to 24 below the banner; its blank runs are as wide
// as what the main screen and the rate editor leave there, so the entry
// field, the month total (even one of eight characters) and the legend go.
void drawMenu() {
    setBackground(color::blue);
    setForeground(color::red);
    moveCursor(18, 14);
    writeText(blanks(35));
    endLine();
    moveCursor(18, 15);
    writeText(blanks(35));
    endLine();

    moveCursor(10, 16);
    setBright();
    setMark(markBold);  // the option's letter, where there is no colour
    writeText(blanks(20) + "R");
    setForeground(color::yellow);
    writeText("ate Per Hour" + blanks(25));
    moveCursor(18, 17);
    writeText(blanks(39));
    endLine();

    moveCursor(18, 18);
    setForeground(color::red);
    setBright();
    setMark(markBold);
    writeText(blanks(12) + "S");
    setForeground(color::yellow);
    writeText("tandard Surcharge Rate" + blanks(19));
    moveCursor(18, 19);
    writeText(blanks(34));
    endLine();

    // A third option row, left without text.
    moveCursor(18, 20);
    setForeground(color::red);
    setBright();
    writeText(blanks(13));
    setForeground(color::yellow);
    writeText(blanks(36));
    moveCursor(18, 21);
    writeText(blanks(43));
    endLine();

    moveCursor(20, 23);
    writeText(blanks(35));
    endLine();
    moveCursor(31, 24);
    writeText("<ENTER> When Done  ");
}

// Waits for ENTER, R or S. Letters count in either case, and the scan code of
// an extended key is taken as a character of its own, so Insert (82) acts as
// R and Delete (83) and Ctrl+Left (115) as S.
int readChoice() {
    for (;;) {
        int key = readKey();
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        if (key == keyEnter || key == 'R' || key == 'S') return key;
    }
}

// Clears the option rows and the ENTER hint before the editor draws; the
// hourly option on row 16 stays, for the editor's first blanks remove it.
void clearForEditor() {
    setForeground(color::yellow);
    setBackground(color::blue);
    moveCursor(18, 14);
    writeText(blanks(32));
    endLine();
    moveCursor(18, 18);
    writeText(blanks(40));
    endLine();
    moveCursor(18, 20);
    writeText(blanks(32));
    endLine();
    moveCursor(31, 24);
    writeText(blanks(27));
    moveCursor(10, 16);
}

}  // namespace

void runDefaultsMenu(bool& done) {
    done = false;
    drawMenu();
    const int key = readChoice();
    if (key == keyEnter) {
        done = true;
        return;
    }
    clearForEditor();
    editRate(key == 'R' ? RateChoice::hourly : RateChoice::surcharge);
}

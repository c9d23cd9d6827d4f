#include "app/time_entry.h"

#include "console/colors.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace {

bool isDigitKey(int key) { return key >= '0' && key <= '9'; }

// Digits enter at the right and push the others left; with one or two digits
// the hours are blank and a lone digit reads as minutes after a "0".
void pushDigit(TimeEntry& entry, int& count, char digit) {
    entry[0] = entry[1];
    entry[1] = entry[2];
    entry[2] = entry[3];
    entry[3] = digit;
    ++count;
    if (count == 1) entry[2] = '0';
    if (count == 2) entry[1] = ' ';
}

void popDigit(TimeEntry& entry, int& count) {
    entry[3] = entry[2];
    entry[2] = entry[1];
    entry[1] = entry[0];
    entry[0] = ' ';
    if (count > 0) --count;
    if (count == 1) entry[2] = '0';
    if (count == 2) entry[1] = ' ';
    if (count == 0) entry[3] = ' ';
}

void drawField(const TimeEntry& entry, int count) {
    moveCursor(45, 16);
    writeChar(entry[0]);
    writeChar(entry[1]);
    writeChar(':');
    writeChar(entry[2]);
    writeChar(entry[3]);
    if (count == 0) {
        moveCursor(47, 16);
        writeChar(' ');
        moveCursor(50, 16);
    }
}

}  // namespace

void editTimeEntry(TimeEntry& entry) {
    setBackground(color::black);
    setForeground(color::green);
    setBright();
    setMark(markReverse);  // the field, where there is no colour
    entry = {' ', ' ', ' ', ' '};
    int count = 0;
    char ending = 0;  // the key that ended the field: ENTER, 'F' or 'E'

    while (ending == 0) {
        int key = readKey();
        if (key == keyEnter) {
            ending = keyEnter;
        } else if (key == keyExtended) {
            // The scan code stands in for the key, so Alt+B, Alt+N and Alt+M,
            // whose codes are those of 0, 1 and 2, enter those digits.
            key = readKey();
            if (key == scan::f1) ending = 'F';
            if (key == scan::f2) ending = 'E';
        }
        const bool accepted = key == keyBackspace || (isDigitKey(key) && count < 4);
        if (!accepted) continue;
        if (key == keyBackspace) {
            popDigit(entry, count);
        } else {
            pushDigit(entry, count, static_cast<char>(key));
        }
        drawField(entry, count);
    }
    if (ending == 'F' || ending == 'E') entry[3] = ending;
}

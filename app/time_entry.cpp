#include "app/time_entry.h"

#include <array>

#include "console/colors.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace {

// The field as shown: places 1 and 2 (indexes 0 and 1) hold the hours,
// right-aligned with blanks, 3 and 4 the minutes.
using FieldText = std::array<char, 4>;

bool isDigitKey(int key) { return key >= '0' && key <= '9'; }

// Digits enter at the right and push the others left; with one or two digits
// the hours are blank and a lone digit reads as minutes after a "0".
void pushDigit(FieldText& field, int& count, char digit) {
    field[0] = field[1];
    field[1] = field[2];
    field[2] = field[3];
    field[3] = digit;
    ++count;
    if (count == 1) field[2] = '0';
    if (count == 2) field[1] = ' ';
}

void popDigit(FieldText& field, int& count) {
    field[3] = field[2];
    field[2] = field[1];
    field[1] = field[0];
    field[0] = ' ';
    if (count > 0) --count;
    if (count == 1) field[2] = '0';
    if (count == 2) field[1] = ' ';
    if (count == 0) field[3] = ' ';
}

void drawField(const FieldText& field, int count) {
    moveCursor(45, 16);
    writeChar(field[0]);
    writeChar(field[1]);
    writeChar(':');
    writeChar(field[2]);
    writeChar(field[3]);
    if (count == 0) {
        moveCursor(47, 16);
        writeChar(' ');
        moveCursor(50, 16);
    }
}

// A blank place reads as 0.
int placeValue(char place) { return place == ' ' ? 0 : place - '0'; }

}  // namespace

void editTimeEntry(TimeEntry& entry) {
    setBackground(color::black);
    setForeground(color::green);
    setBright();
    setMark(markReverse);  // the field, where there is no colour
    FieldText field = {' ', ' ', ' ', ' '};
    int count = 0;
    bool ended = false;
    FieldEnd end = FieldEnd::timeTyped;

    while (!ended) {
        int key = readKey();
        if (key == keyEnter) {
            ended = true;
            end = count == 0 ? FieldEnd::empty : FieldEnd::timeTyped;
        } else if (key == keyExtended) {
            // The scan code stands in for the key, so Alt+B, Alt+N and Alt+M,
            // whose codes are those of 0, 1 and 2, enter those digits.
            key = readKey();
            if (key == scan::f1 || key == scan::f2) {
                ended = true;
                end = key == scan::f1 ? FieldEnd::browser : FieldEnd::defaults;
            }
        }
        const bool accepted = key == keyBackspace || (isDigitKey(key) && count < 4);
        if (!accepted) continue;
        if (key == keyBackspace) {
            popDigit(field, count);
        } else {
            pushDigit(field, count, static_cast<char>(key));
        }
        drawField(field, count);
    }
    entry.end = end;
    entry.hours = 10 * placeValue(field[0]) + placeValue(field[1]);
    entry.minutes = 10 * placeValue(field[2]) + placeValue(field[3]);
}

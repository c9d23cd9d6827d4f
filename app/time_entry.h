#pragma once
// The time-on-line field of the main screen, columns 45 to 49 of row 16.

// How the field ended: ENTER on a typed time, F1 (the browser), F2 (the
// defaults menu), or ENTER on an empty field (the end of the program).
enum class FieldEnd { timeTyped, browser, defaults, empty };

// What the field gives back. hours and minutes are the time it held as it
// ended: of the up to four digits typed, the last two are the minutes and
// any before them the hours (1, 2, 3 typed: 1 hour 23 minutes; 7: 7 minutes).
// They are 0 when nothing was typed and bounded by nothing else (99:99).
struct TimeEntry {
    FieldEnd end = FieldEnd::empty;
    int hours = 0;
    int minutes = 0;
};

// Runs the field until ENTER, F1 or F2 and fills entry. Leaves light green
// on black in force.
void editTimeEntry(TimeEntry& entry);

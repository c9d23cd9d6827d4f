#pragma once
// The time-on-line field of the main screen, columns 45 to 49 of row 16.

#include <array>

// Positions 1 and 2 (indexes 0 and 1) hold the hours, right-aligned with
// blanks; 3 and 4 the minutes. Position 4 also tells how the field ended: a
// digit, "F" for F1, "E" for F2, or a blank for ENTER on an empty field.
using TimeEntry = std::array<char, 4>;

// Runs the field until ENTER, F1 or F2. Leaves light green on black in force.
void editTimeEntry(TimeEntry& entry);

#pragma once
// The confirmation after a recording, on row 18 of the main screen.

// "TIME INFORMATION HAS BEEN SAVED", written 2400 times on row 18 in the
// colour savedMessageColor gives for each write: light red, light green
// from each 600th write, light red again from each 1200th. Light red on blue
// stays in force. A Ctrl-C typed while it shows ends the program as
// Ctrl-Break does.
void showSavedMessage();
int savedMessageColor(int write);

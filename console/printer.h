#pragma once
// The printer: the device LPT1 is a file of that name in the current
// directory, opened for appending at start-up. Every write reaches the file
// at once, so a spooler watching it (`lp LPT1`), a FIFO or a symlink to a
// printer device all see each line as soon as it is printed.

#include <string_view>

// Opens (or creates) LPT1 for appending. A failure is remembered, not
// reported: the program runs on and only a later print fails.
void openPrinter();

// Writes text to the printer; a failed write ends the program with a
// "Runtime error" line naming "print LPT1".
void printText(std::string_view text);
void printChar(char character);
// A line end on the printer: carriage return and line feed.
void printLineEnd();

// Tests: closes the printer so the next openPrinter starts afresh.
void closePrinter();

#pragma once
// The printer: the device LPT1 is a file of that name in the current
// directory, opened for appending at the first print of a listing and closed
// after it. Nothing is created by a run that never prints, a spooler reading
// a FIFO need not be there before Marlek starts, and each listing reaches it
// as one job (the reader sees the end of its input when the listing ends).
// Every write reaches the device at once.

#include <string_view>

// Writes text to the printer, opening it first when it is not open; a failed
// open or write ends the program with a "Runtime error" line naming
// "print LPT1" and a number that says what happened:
//   152  nobody reads the FIFO, or the device is not there (not ready)
//   160  the reader went away in the middle of the listing (write fault)
//   101  the device or its disk is full
//     5  LPT1 may not be written, or is a directory
//   150  LPT1 lies on a read-only file system
void printText(std::string_view text);
// A line end on the printer: carriage return and line feed.
void printLineEnd();

// Ends the listing: the device is closed, and the next print opens it again.
void closePrinter();

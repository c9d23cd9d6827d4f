#pragma once
// The terminal layer: shows the screen model on the real terminal and reads
// its keys. Without a started terminal (unit tests) every call here is a
// quiet no-op, so screens can be driven entirely in memory.

#include <string>
#include <string_view>

// Puts the terminal into raw mode and installs the handlers that give it back
// on every way out. False, leaving the terminal untouched, when standard
// input or output is not a terminal or the terminal cannot place the cursor
// (TERM unset or dumb); terminalProblem then says which in one line.
bool startTerminal();
const std::string& terminalProblem();

// True between startTerminal and the end of the program.
bool terminalActive();

// Sends the cells that changed since the last call to the terminal.
void presentScreen();

// Waits for the next key from the terminal and gives its DOS code; an
// extended key gives 0 now and its scan code on the next call. Ctrl-Break
// ends the program here.
int readTerminalKey();

// For a display that goes on without waiting for a key (the saved message),
// at each point where it sends the screen: reads what was typed meanwhile,
// without waiting. A Ctrl-C among it ends the program as Ctrl-Break does,
// and a terminal that hung up ends it too; other keys stay for the next key
// wait. Does nothing without a started terminal.
void checkForCtrlBreak();

// Waits until fd (the printer) takes more bytes. A Ctrl-C typed while a
// slow or stalled device holds the program up ends it as Ctrl-Break does;
// other keys stay for later. Returns at once without a started terminal.
void waitUntilWritable(int fd);

// Presents the screen, puts the terminal back as it was found, with the
// last screen left in view, and exits with status: how every end of the
// program finishes (endProgram, Ctrl-Break, a hang-up). Without a started
// terminal it only exits.
[[noreturn]] void stopTerminalAndExit(int status);

// Sleeps for ms milliseconds while the terminal is active (paced displays);
// returns at once in tests.
void pauseDisplay(int ms);

#pragma once
// How the program ends, and the signals that could end it while a file is
// being replaced.
//
// The failure convention: the first failure writes one line at the cursor,
// "Runtime error NNN at LOCATION.", and ends the program with NNN as status.

#include <string_view>

[[noreturn]] void runtimeError(int errorNumber, std::string_view location);
// The same, with what went wrong in words on standard error first, on a line
// of its own ("marlek: theirs: No such file or directory"), where the
// runtime error goes there too: the screen shows only the runtime error.
[[noreturn]] void runtimeError(int errorNumber, std::string_view location, std::string_view cause);

// Presents the screen, puts the terminal back as it was found, with the last
// screen left in view, and exits with status.
[[noreturn]] void endProgram(int status);

// Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT off while a file is being
// replaced, so the replacement completes (or is rolled back) before the
// program ends. Holds nest; the last release delivers what came meanwhile.
void holdSignals();
void releaseSignals();

#pragma once
// `marlek add`: one time on line recorded from a script, exactly as if typed
// on the main screen at its stamp.

#include "cli/command_line.h"

// Records the entry, prints its browser row and its month's total; 0.
int runAdd(const CommandLine& line);

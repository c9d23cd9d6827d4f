#pragma once
// The terminal's terminfo entry (ncurses' tinfo), read by the full screen
// and by the subcommands' coloured lines alike.

#include <string>

// Makes the entry of the terminal named term the current one: false when
// terminfo does not know the name (nothing is loaded then).
bool loadTerminfo(const char* term);
// The current entry's string for a capability ("cup", "setaf"), padding
// ("$<5>") removed, as no terminal is slow enough to need it; empty when the
// entry has none.
std::string terminfoString(const char* name);
// The same for a capability that takes one number ("setaf" with a colour).
std::string terminfoString(const char* name, int parameter);
// The current entry's number for a capability ("colors"); -1 when it has none.
int terminfoNumber(const char* name);
// Lets the current entry go.
void unloadTerminfo();

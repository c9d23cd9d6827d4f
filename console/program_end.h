#pragma once
// The failure convention: the first failure writes one line at the cursor,
// "Runtime error NNN at LOCATION.", and ends the program with NNN as status.

#include <string_view>

[[noreturn]] void runtimeError(int errorNumber, std::string_view location);

#pragma once
// Key input in DOS codes: a plain key is its character, an extended key is 0
// followed by its scan code on the next call.

#include "console/key_codes.h"

// Waits for one key and returns its code; shows nothing.
int readKey();

#pragma once
// Test hook: keys that readKey hands out in order instead of reading the
// terminal. Once the queue is empty readKey throws KeysExhausted. Only tests
// include this.

#include <initializer_list>
#include <string_view>

void scriptKeys(std::initializer_list<int> codes);
void scriptText(std::string_view text);  // each character as one key
void clearScriptedKeys();
bool keysScripted();  // a script is in use (it may be empty)

struct KeysExhausted {};

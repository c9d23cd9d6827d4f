#pragma once
// Key input in DOS codes: a plain key is its character, an extended key is 0
// followed by its scan code on the next call.

#include <initializer_list>
#include <string_view>

namespace scan {
inline constexpr int f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66,
                     f9 = 67, f10 = 68;
inline constexpr int home = 71, up = 72, pageUp = 73, left = 75, right = 77;
inline constexpr int end = 79, down = 80, pageDown = 81, insert = 82, del = 83;
inline constexpr int ctrlLeft = 115, ctrlRight = 116;
}  // namespace scan

inline constexpr int keyEnter = 13;
inline constexpr int keyBackspace = 8;
inline constexpr int keyEscape = 27;

// Waits for one key and returns its code; shows nothing.
int readKey();

// Tests: queue keys that readKey hands out in order instead of reading the
// terminal. Once the queue is empty readKey throws KeysExhausted.
void scriptKeys(std::initializer_list<int> codes);
void scriptText(std::string_view text);  // each character as one key
void clearScriptedKeys();
bool keysScripted();  // a script is in use (it may be empty)

struct KeysExhausted {};

#pragma once
// Every key code the program knows, in DOS form: a plain key is its character,
// an extended key is 0 followed by its scan code.

namespace scan {
inline constexpr int f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66,
                     f9 = 67, f10 = 68;
inline constexpr int home = 71, up = 72, pageUp = 73, left = 75, right = 77;
inline constexpr int end = 79, down = 80, pageDown = 81, insert = 82, del = 83;
inline constexpr int ctrlLeft = 115, ctrlRight = 116;
// Alt with a digit: Alt+1 to Alt+9 from 120 on, Alt+0 last.
inline constexpr int alt1 = 120, alt0 = 129;
}  // namespace scan

// The first code of an extended key; its scan code comes next.
inline constexpr int keyExtended = 0;
inline constexpr int keyBackspace = 8;
inline constexpr int keyTab = 9;
inline constexpr int keyEnter = 13;
inline constexpr int keyEscape = 27;
inline constexpr int keyCtrlC = 3;  // Ctrl-Break on a terminal

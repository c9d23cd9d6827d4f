#pragma once
// The 16 DOS text colours by name. Foregrounds take all 16 (bit 3 is the
// intensity bit); backgrounds only the first 8.

namespace color {
inline constexpr int black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6,
                     lightGrey = 7;
inline constexpr int darkGrey = 8, lightBlue = 9, lightGreen = 10, lightCyan = 11, lightRed = 12,
                     lightMagenta = 13, yellow = 14, white = 15;
// The intensity bit that setBright adds to a foreground.
inline constexpr int brightBit = 8;
}  // namespace color

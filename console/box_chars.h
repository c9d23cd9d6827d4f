#pragma once
// The code page 437 box characters the screens draw with.

namespace box {
// Double lines.
inline constexpr char doubleTopLeft = static_cast<char>(201);      // ╔
inline constexpr char doubleTopRight = static_cast<char>(187);     // ╗
inline constexpr char doubleBottomLeft = static_cast<char>(200);   // ╚
inline constexpr char doubleBottomRight = static_cast<char>(188);  // ╝
inline constexpr char doubleHorizontal = static_cast<char>(205);   // ═
inline constexpr char doubleVertical = static_cast<char>(186);     // ║
inline constexpr char doubleTeeDown = static_cast<char>(203);      // ╦
inline constexpr char doubleTeeRight = static_cast<char>(204);     // ╠
inline constexpr char doubleTeeLeft = static_cast<char>(185);      // ╣
// A double vertical with a single line off it, and the single line.
inline constexpr char mixedTeeRight = static_cast<char>(199);     // ╟
inline constexpr char mixedTeeLeft = static_cast<char>(182);      // ╢
inline constexpr char singleHorizontal = static_cast<char>(196);  // ─
}  // namespace box

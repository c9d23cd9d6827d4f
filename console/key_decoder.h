#pragma once
// Key decoding: the bytes a terminal sends for a key become DOS key codes. A
// table holds the escape sequences of xterm, VT220, the Linux console, rxvt
// and tmux in both cursor-key modes; a pure function takes bytes from the
// front of the input and says whether they make a whole key, the start of
// one (wait a little for more) or nothing the program knows (drop them).

#include <array>
#include <string_view>

enum class KeyStatus { complete, partial, dropped };

struct DecodedKey {
    KeyStatus status = KeyStatus::dropped;
    int length = 0;     // bytes taken from the front: a whole key or the bytes dropped
    int codeCount = 0;  // 1 for a plain key, 2 for 0 and a scan code
    std::array<int, 2> codes{};
};

// Decodes the key at the front of bytes. waitedOut says that no more bytes
// came within the short wait: the bytes there are all there will be, so a
// lone ESC is the Escape key and an unfinished sequence is dropped. An empty
// input is partial.
DecodedKey decodeKey(std::string_view bytes, bool waitedOut);

// The PC scan code of Alt with a letter or digit (either case), 0 for any
// other character.
int altScanCode(char character);

#pragma once
// The decoder's table of escape sequences, compiled into the library but
// included only by the decoder and its tests, which check every sequence in
// it. The program decodes through decodeKey (console/key_decoder.h).

#include <span>
#include <string_view>

// One escape sequence of the table and the scan code of its key.
struct KeySequence {
    std::string_view bytes;
    int scanCode;
};

// Every escape sequence the decoder knows.
std::span<const KeySequence> keySequences();

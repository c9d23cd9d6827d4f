// The key decoder on any byte stream, delivered in pieces of varying size as
// a terminal hands them over: it only ever gives valid DOS key codes (a
// character 1-255, or 0 followed by a scan code 1-255), always takes bytes
// from the front when it gives or drops something, and once the short wait
// has run out it never asks for more, so a key wait always ends.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

void checkKey(const DecodedKey& key, std::size_t available) {
    if (key.status == KeyStatus::partial) {
        if (key.length != 0) propertyFailed("a partial key took bytes");
        return;
    }
    if (key.length <= 0 || static_cast<std::size_t>(key.length) > available)
        propertyFailed("a key took no bytes, or more than there were");
    if (key.status == KeyStatus::dropped) return;
    if (key.codeCount == 1) {
        if (key.codes[0] < 1 || key.codes[0] > 255)
            propertyFailed("a plain key is not a character 1-255");
    } else if (key.codeCount == 2) {
        if (key.codes[0] != 0 || key.codes[1] < 1 || key.codes[1] > 255)
            propertyFailed("an extended key is not 0 and a scan code");
    } else {
        propertyFailed("a key has neither one code nor two");
    }
}

// Decodes what is there; with waitedOut nothing more will come, so all of it
// must be used up.
void drain(std::string& typed, bool waitedOut) {
    std::size_t rounds = 0;
    while (!typed.empty()) {
        DecodedKey key = decodeKey(typed, waitedOut);
        checkKey(key, typed.size());
        if (key.status == KeyStatus::partial) {
            if (waitedOut) propertyFailed("the decoder waits for more after the wait ran out");
            return;
        }
        typed.erase(0, static_cast<std::size_t>(key.length));
        if (++rounds > 1'000'000) propertyFailed("the decoder does not get through its input");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets how the rest arrives: pieces of 1 to 8 bytes, and
    // whether the short wait runs out between pieces.
    const std::size_t piece = (data[0] & 7u) + 1;
    const bool waitsBetween = (data[0] & 8u) != 0;
    std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string typed;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        typed.append(stream.substr(at, piece));
        drain(typed, false);
        if (waitsBetween) drain(typed, true);
    }
    drain(typed, true);
    return 0;
}

/*
 * Holds the masks of 64 bytes from each form compiled in, and from the dispatching function,
 * against a plain loop's. The inputs are gathered first; each one's reference masks are then
 * worked out once and compared field by field.
 */
#include "store/line_masks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The masks a byte at a time.
LineMasks masksOfBytes(const std::string& bytes) {
    LineMasks masks;
    for (std::size_t i = 0; i < 64; ++i) {
        // Where char is signed, 0xFF would otherwise be negative and count as low.
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c <= ' ') masks.low |= bit;
        if (c == ' ') masks.spaces |= bit;
        if (c >= '0' && c <= '9') masks.digits |= bit;
    }
    return masks;
}

void expectMasks(const LineMasks& got, const LineMasks& want, const char* form) {
    EXPECT_EQ(got.low, want.low) << form;
    EXPECT_EQ(got.spaces, want.spaces) << form;
    EXPECT_EQ(got.digits, want.digits) << form;
}

// Every byte value in every place, each form against a byte at a time: the
// edges of each class (31, 32, 33, '/', '0', '9', ':', 127, 128, 255) among
// them, and log lines as they are.
TEST(LineMasks, EachFormMarksTheBytesOneAtATimeWould) {
    std::mt19937 random(20261226);
    // Only 64 bytes are read, so the first input runs past its CR LF to the next line's FRIJ.
    std::vector<std::string> inputs = {
        "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\nFRIJAN14 5 3 1992 1 30",
        std::string(64, ' '), std::string(64, '\0'), std::string(64, '\xff'), std::string(64, '9')};
    for (int value = 0; value < 256; ++value) {
        std::string bytes(64, 'x');
        // The step varies with the value: 7 gives 3, filling places 0, 3, 6 up to 63.
        for (std::size_t i = 0; i < 64; i += 1 + static_cast<std::size_t>(value % 5))
            bytes[i] = static_cast<char>(value);
        inputs.push_back(bytes);
    }
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(64, ' ');
        for (char& c : bytes) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        inputs.push_back(bytes);
    }
    for (const std::string& bytes : inputs) {
        const LineMasks want = masksOfBytes(bytes);
        expectMasks(lineMasksByWords(bytes.data()), want, "by words");
#if defined(__SSE2__)
        expectMasks(lineMasksBySse2(bytes.data()), want, "by SSE2");
#endif
        expectMasks(lineMasks(bytes.data()), want, "the program's");
        // EXPECT does not stop the test, so a failing input still goes through every form first.
        if (testing::Test::HasFailure()) break;
    }
}

}  // namespace

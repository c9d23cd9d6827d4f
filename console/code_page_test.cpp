#include "console/code_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The Unicode value of one UTF-8 character, or 0 when the bytes are not
// exactly one well-formed character.
char32_t decodeOne(std::string_view bytes) {
    const auto b = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() == 1 && b(0) < 0x80) return b(0);
    if (bytes.size() == 2 && b(0) >= 0xc2 && b(0) <= 0xdf && (b(1) & 0xc0) == 0x80) {
        return static_cast<char32_t>((b(0) & 0x1f) << 6 | (b(1) & 0x3f));
    }
    if (bytes.size() == 3 && (b(0) & 0xf0) == 0xe0 && (b(1) & 0xc0) == 0x80 && (b(2) & 0xc0) == 0x80) {
        const char32_t c = static_cast<char32_t>((b(0) & 0x0f) << 12 | (b(1) & 0x3f) << 6 | (b(2) & 0x3f));
        return c >= 0x800 ? c : 0;
    }
    return 0;
}

TEST(CodePageTest, EveryCodeIsOneWellFormedPrintableCharacter) {
    std::set<char32_t> seen;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const char32_t u = decodeOne(cp437Utf8(c));
        // No control character may reach the terminal as a cell.
        EXPECT_GE(u, 0x20u) << "code " << code;
        EXPECT_FALSE(u >= 0x7f && u < 0xa0) << "code " << code;
        if (code != 0) seen.insert(u);
    }
    // Code 0 shows blank like the space; every other code is its own glyph.
    EXPECT_EQ(seen.size(), 255u);
}

TEST(CodePageTest, KnownGlyphs) {
    struct Case {
        int code;
        const char* utf8;
    };
    const Case cases[] = {
        {0, " "},         {1, "\u263a"},    {13, "\u266a"},   {'A', "A"},       {'~', "~"},
        {127, "\u2302"},  {128, "\u00c7"},  {130, "\u00e9"},  {158, "\u20a7"},  {176, "\u2591"},
        {179, "\u2502"},  {186, "\u2551"},  {187, "\u2557"},  {188, "\u255d"},  {196, "\u2500"},
        {200, "\u255a"},  {201, "\u2554"},  {205, "\u2550"},  {219, "\u2588"},  {225, "\u00df"},
        {227, "\u03c0"},  {230, "\u00b5"},  {248, "\u00b0"},  {254, "\u25a0"},  {255, "\u00a0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(cp437Utf8(static_cast<std::uint8_t>(c.code))), c.utf8) << "code " << c.code;
    }
}

TEST(CodePageTest, HighCodesComeBackFromTheirCharacters) {
    for (int code = 128; code < 256; ++code) {
        EXPECT_EQ(cp437HighCode(decodeOne(cp437Utf8(static_cast<std::uint8_t>(code)))), code);
    }
    EXPECT_EQ(cp437HighCode(U'A'), -1);
    EXPECT_EQ(cp437HighCode(U'\u263a'), -1);  // a low glyph is not typed as a key
    EXPECT_EQ(cp437HighCode(U'\u20ac'), -1);  // the euro sign is not in the code page
}

TEST(CodePageTest, BytesComeBackFromTheirUtf8) {
    std::string every;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        // ASCII is written as itself, the upper half as its characters.
        every += code < 128 ? std::string(1, static_cast<char>(c)) : std::string(cp437Utf8(c));
    }
    std::string bytes = "left over";
    ASSERT_TRUE(cp437FromUtf8(every, bytes));
    ASSERT_EQ(bytes.size(), 256u);
    for (int code = 0; code < 256; ++code) EXPECT_EQ(static_cast<unsigned char>(bytes[code]), code);
    EXPECT_TRUE(cp437FromUtf8("", bytes));
    EXPECT_EQ(bytes, "");

    const char* const refused[] = {
        "\xe9",              // a lone byte past ASCII, not UTF-8
        "\xc3",              // a character cut short
        "\xe2\x95",          // the same, of three bytes
        "\xc3\x29",          // a lead byte without its follower
        "\xc1\xa9",          // an overlong ')'
        "\xe0\x83\xa9",      // an overlong \u00e9
        "\xe2\x82\xac",      // the euro sign, which the code page lacks
        "\xe2\x98\xba",      // a smiling face: code 1 is written as itself
        "\xf0\x9f\x98\x80",  // four bytes, nothing of the code page
    };
    for (const char* text : refused) EXPECT_FALSE(cp437FromUtf8(text, bytes)) << text;
}

}  // namespace

/*
 * Converts between code page 437 codes, Unicode characters and UTF-8, and picks substitutes for
 * terminals that cannot take UTF-8. One table of 256 characters, indexed by code, drives both
 * directions: its UTF-8 forms are worked out at compile time for output, and its upper half is
 * searched for input. The substitutes come from a second table of box shapes and from strings
 * indexed by the code's distance from the start of its range. Nothing here changes at run time, so
 * the functions share only constants.
 */
#include "console/code_page.h"

#include <array>

namespace {

// Rows of eight, as the code page is laid out.
// clang-format off
constexpr std::array<char32_t, 256> unicodeOf = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

struct Utf8Form {
    // Not terminated by a zero: length alone says how many bytes count.
    char bytes[4];
    std::uint8_t length;
};

// Has no four-byte branch, so it holds only for characters up to U+FFFF, which covers the whole
// table. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9; U+2554 gives E2 95 94.
constexpr Utf8Form encode(char32_t c) {
    Utf8Form form{};
    if (c < 0x80) {
        form.bytes[0] = static_cast<char>(c);
        form.length = 1;
    } else if (c < 0x800) {
        form.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        form.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        form.length = 2;
    } else {
        form.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        form.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        form.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        form.length = 3;
    }
    return form;
}

constexpr std::array<Utf8Form, 256> makeUtf8Forms() {
    std::array<Utf8Form, 256> forms{};
    for (std::size_t i = 0; i < forms.size(); ++i) forms[i] = encode(unicodeOf[i]);
    return forms;
}

// The renderer asks for these on every cell it sends, so they are made once.
constexpr std::array<Utf8Form, 256> utf8Forms = makeUtf8Forms();

}  // namespace

// The view points into the constant table, so it stays valid for the whole run, and an eight-bit
// code cannot index past the 256 entries.
std::string_view cp437Utf8(std::uint8_t code) {
    const Utf8Form& form = utf8Forms[code];
    return std::string_view(form.bytes, form.length);
}

// Searches only the upper half, so the glyph of a low code, such as U+263A of code 1, gives -1
// although the table has it.
int cp437HighCode(char32_t character) {
    if (character < 0x80) return -1;
    for (int code = 128; code < 256; ++code) {
        if (unicodeOf[static_cast<std::size_t>(code)] == character) return code;
    }
    return -1;
}

// The output is rewritten while text is still being read, so text must not be a view of bytes. On
// false, bytes holds what was converted before the character that failed.
bool cp437FromUtf8(std::string_view text, std::string& bytes) {
    // The ASCII in front, most often the whole name, is taken as it stands.
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    // Assigning, not appending, drops whatever the caller's string held, also when text is empty.
    bytes.assign(text.substr(0, i));
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Every character of the upper half is of two or three bytes.
        const std::size_t length = (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : 0;
        // Length 0 means a continuation byte without a lead, or a lead of 0xF0 and up. The size
        // check keeps the loop below from reading past a character cut short.
        if (length == 0 || i + length > text.size()) return false;
        // The mask strips the length marker from the lead: five value bits remain for two bytes,
        // four for three.
        char32_t character = lead & (length == 2 ? 0x1f : 0x0f);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            character = character << 6 | (next & 0x3f);
        }
        // The bytes E0 83 A9 decode to U+00E9 and find code 130, but that code is written C3 A9,
        // so the comparison refuses them. An overlong ASCII character already gets -1 here.
        const int code = cp437HighCode(character);
        // An overlong form is not the character cp437Utf8 writes.
        if (code < 0 || cp437Utf8(static_cast<std::uint8_t>(code)) != text.substr(i, length))
            return false;
        bytes += static_cast<char>(code);
        i += length;
    }
    return true;
}

namespace {

// Box pieces by their shape: which of the four arms they have.
struct BoxShape {
    // Single and double lines share a shape: codes 179 and 186 both have just up and down.
    bool up, down, left, right;
};

// Code page 437 codes 179 to 218 are all box pieces; the shape decides
// both the line-drawing letter and the ASCII stand-in.
constexpr BoxShape boxShapes[40] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {0, 1, 1, 0},  // 179-183
    {0, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 1, 0},  // 184-188
    {1, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1},  // 189-193
    {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 1},  // 194-198
    {1, 1, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},  // 199-203
    {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1},  // 204-208
    {0, 1, 1, 1}, {0, 1, 1, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1},  // 209-213
    {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 1, 0}, {0, 1, 0, 1},  // 214-218
};

// Guards each use of boxShapes: code - 179 is a valid index only when this holds.
constexpr bool isBoxPiece(std::uint8_t code) { return code >= 179 && code <= 218; }

char boxLetter(const BoxShape& s) {
    // One bit an arm, in the order the case labels are written: code 201 has down and right, 4 | 1
    // = 0b0101, which gives 'l'.
    const int arms = (s.up ? 8 : 0) | (s.down ? 4 : 0) | (s.left ? 2 : 0) | (s.right ? 1 : 0);
    switch (arms) {
        case 0b1100: return 'x';  // vertical
        case 0b0011: return 'q';  // horizontal
        case 0b0101: return 'l';  // top-left corner
        case 0b0110: return 'k';  // top-right
        case 0b1001: return 'm';  // bottom-left
        case 0b1010: return 'j';  // bottom-right
        case 0b1101: return 't';  // tee pointing right
        case 0b1110: return 'u';  // tee pointing left
        case 0b0111: return 'w';  // tee pointing down
        case 0b1011: return 'v';  // tee pointing up
        default: return 'n';      // cross
    }
}

// Stand-ins for codes 1 to 31, 127 and 128 to 175 and 224 to 255 (the
// letters lose their accents; symbols take their nearest look-alike).
constexpr char lowStandIns[32] = {' ', 'o', 'o', '*', '*', '*', '*', '*', '*', 'o', '*',
                                  '*', '*', '*', '*', '*', '>', '<', '|', '!', 'P', 'S',
                                  '_', '|', '^', 'v', '>', '<', 'L', '-', '^', 'v'};
// Indexed by code - 128, so code 130 takes entry 2, 'e'. The extra element holds the terminating
// zero. Splitting the literal keeps two question marks and the '!' from forming a trigraph where
// those are in force, which would shift the entries after it.
constexpr char accentStandIns[48 + 1] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?"
    "?!<>";
// Indexed by code - 224; the closing space is the entry of code 255, the no-break space.
constexpr char greekStandIns[32 + 1] = "aBGpSsutFOOd8fen=+><()/~o..vn2# ";

}  // namespace

char cp437LineDrawing(std::uint8_t code) {
    if (isBoxPiece(code)) return boxLetter(boxShapes[code - 179]);
    if (code >= 176 && code <= 178) return 'a';  // shades: the checkerboard
    return 0;
}

// The tests run in order and lean on the earlier ones: the accent lookup is reached only from 128
// up, and the last lookup only from 224 up.
char cp437AsciiStandIn(std::uint8_t code) {
    if (code >= 32 && code <= 126) return static_cast<char>(code);
    if (code < 32) return lowStandIns[code];
    if (code == 127) return '^';
    if (code < 176) return accentStandIns[code - 128];
    if (isBoxPiece(code)) {
        const BoxShape& s = boxShapes[code - 179];
        const bool vertical = s.up && s.down && !s.left && !s.right;
        const bool horizontal = s.left && s.right && !s.up && !s.down;
        if (vertical) return '|';
        // The shape cannot tell double from single, so the code itself is asked: 205 is the one
        // double horizontal.
        if (horizontal) return code == 205 ? '=' : '-';
        return '+';
    }
    if (code < 224) return '#';  // shades and blocks
    return greekStandIns[code - 224];
}

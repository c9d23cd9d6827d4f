#include "console/key_decoder.h"

#include "console/code_page.h"
#include "console/key_codes.h"
#include "console/key_sequences.h"

namespace {

// Sequences that differ between terminals all stand here: a key appears once
// for every form some terminal sends for it.
constexpr KeySequence sequenceTable[] = {
    // F1-F4: xterm, VT220 and tmux send SS3 P-S; rxvt and PuTTY CSI 11-14 ~;
    // the Linux console CSI [ A-E for F1-F5.
    {"\x1bOP", scan::f1},
    {"\x1bOQ", scan::f2},
    {"\x1bOR", scan::f3},
    {"\x1bOS", scan::f4},
    {"\x1b[11~", scan::f1},
    {"\x1b[12~", scan::f2},
    {"\x1b[13~", scan::f3},
    {"\x1b[14~", scan::f4},
    {"\x1b[[A", scan::f1},
    {"\x1b[[B", scan::f2},
    {"\x1b[[C", scan::f3},
    {"\x1b[[D", scan::f4},
    {"\x1b[[E", scan::f5},
    {"\x1b[15~", scan::f5},
    {"\x1b[17~", scan::f6},
    {"\x1b[18~", scan::f7},
    {"\x1b[19~", scan::f8},
    {"\x1b[20~", scan::f9},
    {"\x1b[21~", scan::f10},
    // Cursor keys in normal (CSI) and application (SS3) cursor-key mode.
    {"\x1b[A", scan::up},
    {"\x1b[B", scan::down},
    {"\x1b[C", scan::right},
    {"\x1b[D", scan::left},
    {"\x1bOA", scan::up},
    {"\x1bOB", scan::down},
    {"\x1bOC", scan::right},
    {"\x1bOD", scan::left},
    // Home and End: VT220, tmux and the Linux console CSI 1 ~ and 4 ~; xterm
    // CSI H and F (SS3 H and F in application mode); rxvt CSI 7 ~ and 8 ~.
    {"\x1b[1~", scan::home},
    {"\x1b[4~", scan::end},
    {"\x1b[H", scan::home},
    {"\x1b[F", scan::end},
    {"\x1bOH", scan::home},
    {"\x1bOF", scan::end},
    {"\x1b[7~", scan::home},
    {"\x1b[8~", scan::end},
    {"\x1b[2~", scan::insert},
    {"\x1b[3~", scan::del},
    {"\x1b[5~", scan::pageUp},
    {"\x1b[6~", scan::pageDown},
    // Ctrl+Left and Ctrl+Right: xterm and tmux CSI 1;5 D/C, older xterm and
    // PuTTY CSI 5 D/C and SS3 5 D/C, rxvt SS3 d/c.
    {"\x1b[1;5D", scan::ctrlLeft},
    {"\x1b[1;5C", scan::ctrlRight},
    {"\x1b[5D", scan::ctrlLeft},
    {"\x1b[5C", scan::ctrlRight},
    {"\x1bO5D", scan::ctrlLeft},
    {"\x1bO5C", scan::ctrlRight},
    {"\x1bOd", scan::ctrlLeft},
    {"\x1bOc", scan::ctrlRight},
};

// Scan codes of the letter keys, a to z, as a PC keyboard numbers them.
constexpr int letterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

DecodedKey plainKey(int code, int length) {
    DecodedKey key;
    key.status = KeyStatus::complete;
    key.length = length;
    key.codeCount = 1;
    key.codes = {code, 0};
    return key;
}

DecodedKey extendedKey(int scanCode, int length) {
    DecodedKey key;
    key.status = KeyStatus::complete;
    key.length = length;
    key.codeCount = 2;
    key.codes = {0, scanCode};
    return key;
}

DecodedKey droppedBytes(std::size_t length) {
    DecodedKey key;
    key.status = KeyStatus::dropped;
    key.length = static_cast<int>(length);
    return key;
}

DecodedKey partialKey() {
    DecodedKey key;
    key.status = KeyStatus::partial;
    return key;
}

unsigned byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

// A whole escape sequence (its extent known by the grammar) is a key when the
// table has it; anything else of that shape is dropped whole.
DecodedKey lookUpSequence(std::string_view sequence) {
    for (const KeySequence& entry : sequenceTable) {
        if (entry.bytes == sequence)
            return extendedKey(entry.scanCode, static_cast<int>(sequence.size()));
    }
    return droppedBytes(sequence.size());
}

// After ESC [ or ESC O: parameter and intermediate bytes, then one final
// byte. A byte that cannot be part of a sequence ends it early; the bytes
// before it are dropped and it is decoded as a key of its own.
DecodedKey decodeControlSequence(std::string_view bytes, bool waitedOut) {
    std::size_t i = 2;
    // The Linux console's F1-F5 are CSI [ and one letter.
    if (bytes[1] == '[' && bytes.size() > 2 && bytes[2] == '[') {
        if (bytes.size() < 4) return waitedOut ? droppedBytes(bytes.size()) : partialKey();
        if (byteAt(bytes, 3) < 0x40 || byteAt(bytes, 3) > 0x7e) return droppedBytes(3);
        return lookUpSequence(bytes.substr(0, 4));
    }
    while (i < bytes.size()) {
        const unsigned b = byteAt(bytes, i);
        if (b >= 0x20 && b <= 0x3f) {
            ++i;
        } else if (b >= 0x40 && b <= 0x7e) {
            return lookUpSequence(bytes.substr(0, i + 1));
        } else {
            return droppedBytes(i);
        }
    }
    if (!waitedOut) return partialKey();
    // Nothing followed ESC O: that is Alt+O. Any other unfinished sequence
    // goes whole.
    if (bytes.size() == 2 && bytes[1] == 'O') return extendedKey(altScanCode('O'), 2);
    return droppedBytes(bytes.size());
}

DecodedKey decodeEscape(std::string_view bytes, bool waitedOut) {
    if (bytes.size() == 1) return waitedOut ? plainKey(keyEscape, 1) : partialKey();
    const unsigned next = byteAt(bytes, 1);
    if (next == '[' || next == 'O') return decodeControlSequence(bytes, waitedOut);
    const int alt = altScanCode(static_cast<char>(next));
    if (alt != 0) return extendedKey(alt, 2);
    // Alt with another printable key or with Backspace means nothing here.
    if (next >= 0x20 && next <= 0x7f) return droppedBytes(2);
    // ESC before a control byte, another ESC or a non-ASCII character was
    // the Escape key itself; the byte after it is a key of its own.
    return plainKey(keyEscape, 1);
}

// A UTF-8 character becomes the code page 437 code that shows it; one the
// code page lacks, and any malformed byte, is dropped.
DecodedKey decodeUtf8(std::string_view bytes, bool waitedOut) {
    const unsigned lead = byteAt(bytes, 0);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        value = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return droppedBytes(1);
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return waitedOut ? droppedBytes(bytes.size()) : partialKey();
        const unsigned b = byteAt(bytes, i);
        // The second byte's range also rules out overlong forms, surrogates
        // and values past U+10FFFF.
        unsigned low = 0x80, high = 0xbf;
        if (i == 1 && lead == 0xe0) low = 0xa0;
        if (i == 1 && lead == 0xed) high = 0x9f;
        if (i == 1 && lead == 0xf0) low = 0x90;
        if (i == 1 && lead == 0xf4) high = 0x8f;
        if (b < low || b > high) return droppedBytes(i);
        value = (value << 6) | (b & 0x3f);
    }
    const int code = cp437HighCode(value);
    if (code < 0) return droppedBytes(length);
    return plainKey(code, static_cast<int>(length));
}

}  // namespace

std::span<const KeySequence> keySequences() { return sequenceTable; }

int altScanCode(char character) {
    if (character >= 'a' && character <= 'z') return letterScanCodes[character - 'a'];
    if (character >= 'A' && character <= 'Z') return letterScanCodes[character - 'A'];
    if (character == '0') return scan::alt0;
    if (character >= '1' && character <= '9') return scan::alt1 + (character - '1');
    return 0;
}

DecodedKey decodeKey(std::string_view bytes, bool waitedOut) {
    if (bytes.empty()) return partialKey();
    const unsigned first = byteAt(bytes, 0);
    if (first == 0x1b) return decodeEscape(bytes, waitedOut);
    if (first >= 0x80) return decodeUtf8(bytes, waitedOut);
    switch (first) {
        case '\r':
        case '\n': return plainKey(keyEnter, 1);
        case 0x7f:
        case 0x08: return plainKey(keyBackspace, 1);
        // Ctrl-@ would read as the first half of an extended key.
        case 0x00: return droppedBytes(1);
        default: return plainKey(static_cast<int>(first), 1);
    }
}

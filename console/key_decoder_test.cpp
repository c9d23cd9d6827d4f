/*
 * Tests the key decoder on the byte sequences terminals send, without a terminal. Tables of named
 * cases run through decodeAll, which imitates a reader: it decodes from the front, retries with
 * waitedOut set when the decoder wants more, and removes the bytes taken. Further tests call
 * decodeKey directly for its status and length, check the sequence table against the decoder, and
 * feed in random bytes. An extended key shows up in the expected codes as 0 followed by its scan
 * code.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/key_sequences.h"
#include "console/keyboard.h"
#include "testing/case_names.h"

namespace {

// Every key code the bytes give, as readKey would hand them out, when the
// bytes arrive at once and then nothing more comes.
std::vector<int> decodeAll(std::string_view bytes) {
    std::vector<int> codes;
    while (!bytes.empty()) {
        DecodedKey key = decodeKey(bytes, false);
        // All the bytes are already here, so a partial answer can only be settled by saying that
        // the wait is over.
        if (key.status == KeyStatus::partial) key = decodeKey(bytes, true);
        EXPECT_NE(key.status, KeyStatus::partial);
        EXPECT_GT(key.length, 0);
        // The expectation above records a failure but does not stop, so without this break a
        // length of 0 would loop forever.
        if (key.length <= 0) break;
        // Dropped bytes have a codeCount of 0: they add nothing but are still removed below.
        for (int i = 0; i < key.codeCount; ++i) codes.push_back(key.codes[i]);
        bytes.remove_prefix(static_cast<std::size_t>(key.length));
    }
    return codes;
}

struct KeyCase {
    const char* name;
    // A std::string can hold a zero byte, but building it from a plain literal stops at the first
    // one, so CtrlAtDropped passes the size as well.
    std::string bytes;
    std::vector<int> codes;
};

// GoogleTest finds this by argument lookup and prints the name for a failed case, not a dump of
// the object's bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyBytesTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyBytesTest, GiveDosCodes) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(decodeAll(c.bytes), c.codes);
}

// EscapeThenEscape takes both paths to the Escape key: the first ESC is complete at once because
// another ESC follows it, while the second stands last and is complete only after the wait.
INSTANTIATE_TEST_SUITE_P(
    PlainKeys, KeyBytesTest,
    testing::Values(KeyCase{"Digits", "130", {'1', '3', '0'}},
                    KeyCase{"Letters", "aPz", {'a', 'P', 'z'}},
                    KeyCase{"Space", " ", {' '}},
                    KeyCase{"EnterFromCr", "\r", {13}},
                    KeyCase{"EnterFromLf", "\n", {13}},
                    KeyCase{"BackspaceFromDel", "\x7f", {8}},
                    KeyCase{"BackspaceFromBs", "\b", {8}},
                    KeyCase{"Tab", "\t", {9}},
                    KeyCase{"CtrlC", "\x03", {3}},
                    KeyCase{"CtrlA", "\x01", {1}},
                    KeyCase{"CtrlAtDropped", std::string("\0x", 2), {'x'}},
                    KeyCase{"EscapeAlone", "\x1b", {27}},
                    KeyCase{"EscapeThenEscape", "\x1b\x1b", {27, 27}},
                    KeyCase{"EscapeThenEnter", "\x1b\r", {27, 13}}),
    CaseName());

// Some literals are split because a hex escape takes every hex digit after it: "\x1b" "b" is ESC
// and a letter, whereas joined they would be one escape too large for a char. An 'n' is no hex
// digit and needs no split. Alt9 expects 120 + 8 = 128.
INSTANTIATE_TEST_SUITE_P(
    ExtendedKeys, KeyBytesTest,
    testing::Values(
        // tmux, whatever TERM its pane has, and xterm.
        KeyCase{"F1Ss3", "\x1bOP", {0, 59}}, KeyCase{"F2Ss3", "\x1bOQ", {0, 60}},
        KeyCase{"F3Ss3", "\x1bOR", {0, 61}}, KeyCase{"F4Ss3", "\x1bOS", {0, 62}},
        KeyCase{"F5", "\x1b[15~", {0, 63}}, KeyCase{"F6", "\x1b[17~", {0, 64}},
        KeyCase{"F7", "\x1b[18~", {0, 65}}, KeyCase{"F8", "\x1b[19~", {0, 66}},
        KeyCase{"F9", "\x1b[20~", {0, 67}}, KeyCase{"F10", "\x1b[21~", {0, 68}},
        KeyCase{"Up", "\x1b[A", {0, 72}}, KeyCase{"Down", "\x1b[B", {0, 80}},
        KeyCase{"Right", "\x1b[C", {0, 77}}, KeyCase{"Left", "\x1b[D", {0, 75}},
        KeyCase{"UpKeypadMode", "\x1bOA", {0, 72}}, KeyCase{"DownKeypadMode", "\x1bOB", {0, 80}},
        KeyCase{"RightKeypadMode", "\x1bOC", {0, 77}}, KeyCase{"LeftKeypadMode", "\x1bOD", {0, 75}},
        KeyCase{"PgUp", "\x1b[5~", {0, 73}}, KeyCase{"PgDn", "\x1b[6~", {0, 81}},
        KeyCase{"HomeVt220", "\x1b[1~", {0, 71}}, KeyCase{"EndVt220", "\x1b[4~", {0, 79}},
        KeyCase{"Insert", "\x1b[2~", {0, 82}}, KeyCase{"Delete", "\x1b[3~", {0, 83}},
        KeyCase{"CtrlLeft", "\x1b[1;5D", {0, 115}}, KeyCase{"CtrlRight", "\x1b[1;5C", {0, 116}},
        // xterm's own Home and End in both cursor-key modes.
        KeyCase{"HomeXterm", "\x1b[H", {0, 71}}, KeyCase{"EndXterm", "\x1b[F", {0, 79}},
        KeyCase{"HomeXtermKeypad", "\x1bOH", {0, 71}}, KeyCase{"EndXtermKeypad", "\x1bOF", {0, 79}},
        // The Linux console.
        KeyCase{"F1Linux", "\x1b[[A", {0, 59}}, KeyCase{"F2Linux", "\x1b[[B", {0, 60}},
        KeyCase{"F5Linux", "\x1b[[E", {0, 63}},
        // rxvt.
        KeyCase{"F1Rxvt", "\x1b[11~", {0, 59}}, KeyCase{"F4Rxvt", "\x1b[14~", {0, 62}},
        KeyCase{"HomeRxvt", "\x1b[7~", {0, 71}}, KeyCase{"EndRxvt", "\x1b[8~", {0, 79}},
        KeyCase{"CtrlLeftRxvt", "\x1bOd", {0, 115}}, KeyCase{"CtrlRightRxvt", "\x1bOc", {0, 116}},
        // Alt as an ESC prefix, either case of letter.
        KeyCase{"AltB", "\x1b" "b", {0, 48}}, KeyCase{"AltN", "\x1bn", {0, 49}},
        KeyCase{"AltM", "\x1bm", {0, 50}}, KeyCase{"AltQ", "\x1bq", {0, 16}},
        KeyCase{"AltShiftQ", "\x1bQ", {0, 16}}, KeyCase{"AltA", "\x1b" "a", {0, 30}},
        KeyCase{"AltZ", "\x1bz", {0, 44}}, KeyCase{"AltL", "\x1bl", {0, 38}},
        KeyCase{"Alt1", "\x1b" "1", {0, 120}}, KeyCase{"Alt9", "\x1b" "9", {0, 128}},
        KeyCase{"Alt0", "\x1b" "0", {0, 129}},
        // ESC O with nothing after it is Alt+O, not a sequence.
        KeyCase{"AltOAlone", "\x1bO", {0, 24}}),
    CaseName());

// The character after a dropped sequence shows that exactly the right bytes went. In ShiftUp the
// decoder passes 1, ; and 2, ends at A, finds no table entry and drops six bytes, leaving the 7.
// In CsiCutByEnter the carriage return is below 0x20, so three bytes are dropped and it is decoded
// next.
INSTANTIATE_TEST_SUITE_P(
    Dropped, KeyBytesTest,
    testing::Values(
        // Unknown sequences go whole: nothing of them becomes a character.
        KeyCase{"ShiftUp", "\x1b[1;2A" "7", {'7'}},
        KeyCase{"F12", "\x1b[24~", {}},
        KeyCase{"KeypadFive", "\x1b[E", {}},
        KeyCase{"MouseLikeSequence", "\x1b[<0;12;5M" "x", {'x'}},
        KeyCase{"PrivateReply", "\x1b[?1;2c", {}},
        KeyCase{"Ss3Unknown", "\x1bOu" "4", {'4'}},
        KeyCase{"LinuxUnknown", "\x1b[[Z", {}},
        KeyCase{"AltPunctuation", "\x1b" ",", {}},
        KeyCase{"AltBackspace", "\x1b\x7f", {}},
        KeyCase{"UnfinishedCsi", "\x1b[12;", {}},
        KeyCase{"UnfinishedLinux", "\x1b[[", {}},
        KeyCase{"AltBracketAlone", "\x1b[", {}},
        // A control byte cannot be part of a sequence: it ends it early and
        // stands as a key of its own.
        KeyCase{"CsiCutByEnter", "\x1b[1\r", {13}},
        KeyCase{"CsiCutByEscape", "\x1b[2\x1b[A", {0, 72}},
        KeyCase{"SequencesBackToBack", "\x1b[A\x1b[B\x1bOP1", {0, 72, 0, 80, 0, 59, '1'}}),
    CaseName());

// A refused character loses only the bytes up to the one that does not fit. For Surrogate, A0 is
// above the 9F allowed after ED, so ED goes alone, then A0 and 80 one by one, and c survives. Euro
// is well formed and goes as a whole, having no code. LatinOneByte is the lead of a three-byte
// character, so it is dropped only after the wait.
INSTANTIATE_TEST_SUITE_P(
    NonAscii, KeyBytesTest,
    testing::Values(
        KeyCase{"EAcute", "\xc3\xa9", {130}},          // U+00E9, code page 437 0x82
        KeyCase{"PoundSign", "\xc2\xa3", {156}},       // U+00A3
        KeyCase{"BoxCorner", "\xe2\x95\x94", {201}},   // U+2554
        KeyCase{"Euro", "\xe2\x82\xac" "5", {'5'}},    // not in the code page
        KeyCase{"Emoji", "\xf0\x9f\x98\x80" "6", {'6'}},
        KeyCase{"LoneContinuation", "\x80" "a", {'a'}},
        KeyCase{"OverlongSlash", "\xc0\xaf" "b", {'b'}},
        KeyCase{"Surrogate", "\xed\xa0\x80" "c", {'c'}},
        KeyCase{"BadSecondByte", "\xc3" "d", {'d'}},
        KeyCase{"LatinOneByte", "\xe9", {}},
        KeyCase{"EscapeBeforeUtf8", "\x1b\xc3\xa9", {27, 130}}),
    CaseName());

struct PartialCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const PartialCase& c, std::ostream* os) { *os << c.name; }

class PartialBytesTest : public testing::TestWithParam<PartialCase> {};

// The same bytes must ask for more before the wait and be used up entirely after it. Whether they
// are then a key or dropped is left open, since a lone ESC becomes Escape and ESC O becomes Alt+O,
// while the others are dropped.
TEST_P(PartialBytesTest, WaitForMoreBytes) {
    const DecodedKey key = decodeKey(GetParam().bytes, false);
    EXPECT_EQ(key.status, KeyStatus::partial);
    const DecodedKey late = decodeKey(GetParam().bytes, true);
    EXPECT_NE(late.status, KeyStatus::partial);
    EXPECT_EQ(late.length, static_cast<int>(GetParam().bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Prefixes, PartialBytesTest,
                         testing::Values(PartialCase{"Escape", "\x1b"}, PartialCase{"Csi", "\x1b["},
                                         PartialCase{"Ss3", "\x1bO"},
                                         PartialCase{"CsiWithNumber", "\x1b[1"},
                                         PartialCase{"CsiWithModifier", "\x1b[1;5"},
                                         PartialCase{"LinuxFunction", "\x1b[["},
                                         PartialCase{"TwoOfThreeUtf8", "\xe2\x95"},
                                         PartialCase{"OneOfTwoUtf8", "\xc3"}),
                         CaseName());

TEST(KeyDecoderTest, EmptyInputWaits) {
    EXPECT_EQ(decodeKey("", false).status, KeyStatus::partial);
    // Waiting out does not settle an empty input, as there is nothing to take. A caller that loops
    // has to test for empty itself, as decodeAll does.
    EXPECT_EQ(decodeKey("", true).status, KeyStatus::partial);
}

TEST(KeyDecoderTest, OnlyTheFirstKeyIsTaken) {
    const DecodedKey key = decodeKey("\x1b[5~xyz", false);
    EXPECT_EQ(key.status, KeyStatus::complete);
    // The four bytes of Page Up; xyz stays for later calls.
    EXPECT_EQ(key.length, 4);
    ASSERT_EQ(key.codeCount, 2);
    EXPECT_EQ(key.codes[0], 0);
    EXPECT_EQ(key.codes[1], 73);
}

// Every sequence of the table is a whole key, each of its beginnings is
// worth waiting for, and no two entries are the same bytes.
TEST(KeyDecoderTest, TableSequencesAndTheirPrefixes) {
    std::set<std::string_view> seen;
    for (const KeySequence& entry : keySequences()) {
        // The message leaves out the leading ESC, so that a terminal showing it does not act on
        // the sequence.
        EXPECT_TRUE(seen.insert(entry.bytes).second) << "twice: " << entry.bytes.substr(1);
        const DecodedKey key = decodeKey(entry.bytes, false);
        EXPECT_EQ(key.status, KeyStatus::complete) << entry.bytes.substr(1);
        EXPECT_EQ(key.length, static_cast<int>(entry.bytes.size()));
        EXPECT_EQ(key.codes[1], entry.scanCode);
        // Starts at 1 and stops short of the whole sequence. A new table entry fails here if one
        // of its beginnings already decodes as a key or is dropped, because the decoder would then
        // never reach its last byte.
        for (std::size_t n = 1; n < entry.bytes.size(); ++n) {
            EXPECT_EQ(decodeKey(entry.bytes.substr(0, n), false).status, KeyStatus::partial)
                << entry.bytes.substr(1, n - 1);
        }
    }
}

// Whatever the bytes, only codes the program knows come out: a plain code
// from 1 to 255, or 0 and a scan code the table or the Alt keys give.
TEST(KeyDecoderTest, RandomBytesGiveOnlyValidCodes) {
    std::set<int> scanCodes;
    for (const KeySequence& entry : keySequences()) scanCodes.insert(entry.scanCode);
    // Lower case is enough, as altScanCode gives both cases the same code.
    for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789")) scanCodes.insert(altScanCode(c));

    // The fixed seed repeats the same bytes on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20240611);
    // Bytes around the interesting ones: ESC, the sequence introducers and
    // finals, digits, controls and UTF-8 lead and continuation bytes.
    const std::string alphabet = "\x1b\x1b\x1b[[O~;15ABCDHPd\r\x03\x7f\x80\xa9\xc3\xe2\x95\xf0 aZ";
    // Both bounds are inclusive, hence the - 1. Characters that stand more than once in the
    // alphabet, ESC above all, are picked more often.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        for (int i = 0; i < 12; ++i) {
            // Even rounds draw from the alphabet to get deep into sequences, odd rounds take any
            // byte value.
            bytes += round % 2 == 0 ? alphabet[pick(random)] : static_cast<char>(anyByte(random));
        }
        const std::vector<int> codes = decodeAll(bytes);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // A 0 can only open an extended key, since the decoder drops a zero byte in the input.
            if (codes[i] == 0) {
                // An assertion that stops the test, because the next line reads codes[i + 1].
                ASSERT_LT(i + 1, codes.size());
                EXPECT_TRUE(scanCodes.count(codes[i + 1]) == 1) << codes[i + 1];
                // Steps over the scan code, so that it is not checked again as a plain key.
                ++i;
            } else {
                EXPECT_GE(codes[i], 1);
                EXPECT_LE(codes[i], 255);
            }
        }
    }
}

}  // namespace

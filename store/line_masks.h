#pragma once
// What each of the 64 bytes at the start of a log line is, one bit a byte,
// for the quick readers of lines in the writer's form: found with no branch
// on what the bytes are, sixteen at a time where the processor has SSE2,
// else eight at a time in a 64-bit word. Both forms are here, so that a test
// can hold one against the other. And the value of a short number found so.

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Bit i for byte i.
struct LineMasks {
    std::uint64_t low = 0;     // of code 32 or less
    std::uint64_t spaces = 0;  // a blank (32)
    std::uint64_t digits = 0;  // '0' to '9'
};

// The 8 bytes at `at` with the first in the lowest.
inline std::uint64_t littleWord(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The value of the `length` (1 to 5) digits at `at`, 8 bytes being readable
// there: moved to the top of a word, the first most significant, behind
// zeros, and added up a pair, a four, then eight at a time.
inline int digitsValue(const char* at, int length) {
    constexpr std::uint64_t zeros = 0x3030303030303030u;
    std::uint64_t word = littleWord(at) << (8 * (8 - length)) | zeros >> (8 * length);
    word = ((word & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
    word = ((word & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
    return static_cast<int>(((word & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
}

// The masks eight bytes at a time, in any processor.
inline LineMasks lineMasksByWords(const char* at) {
    constexpr std::uint64_t highs = 0x8080808080808080u, sevens = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t blanks = 0x2020202020202020u;
    // The top bit of each byte gathered into the low 8 bits, the first
    // byte's lowest.
    const auto gather = [](std::uint64_t word) {
        return ((word >> 7) * 0x0102040810204080u) >> 56;
    };
    LineMasks masks;
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t word = littleWord(at + 8 * i);
        // The top bit of each byte above 32; of each byte other than 32; of
        // each byte from '0' up (below 128) and of each above '9'.
        const std::uint64_t above = ((word & sevens) + 0x5F5F5F5F5F5F5F5Fu) | word;
        const std::uint64_t apart = word ^ blanks;
        const std::uint64_t other = ((apart & sevens) + sevens) | apart;
        const std::uint64_t fromZero = (word & sevens) + 0x5050505050505050u;
        const std::uint64_t pastNine = (word & sevens) + 0x4646464646464646u;
        const std::uint64_t digits = fromZero & ~pastNine & ~word & highs;
        masks.low |= gather(~above & highs) << (8 * i);
        masks.spaces |= gather(~other & highs) << (8 * i);
        masks.digits |= gather(digits) << (8 * i);
    }
    return masks;
}

#if defined(__SSE2__)
// The masks sixteen bytes at a time.
inline LineMasks lineMasksBySse2(const char* at) {
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const auto bits = [](__m128i flags) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(flags)));
    };
    LineMasks masks;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
        // A byte at or below 32 is its own minimum with 32; a digit less '0'
        // is its own with 9.
        const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(bytes, blank), bytes);
        const __m128i digit = _mm_sub_epi8(bytes, zero);
        const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(digit, nine), digit);
        masks.low |= bits(below) << (16 * i);
        masks.spaces |= bits(_mm_cmpeq_epi8(bytes, blank)) << (16 * i);
        masks.digits |= bits(digits) << (16 * i);
    }
    return masks;
}
#endif

// Bit i for each of the 64 bytes at `at` below a blank (a CR, a LF, a tab,
// a Ctrl-Z): where a line may end.
inline std::uint64_t controlBytes(const char* at) {
#if defined(__SSE2__)
    const __m128i belowBlank = _mm_set1_epi8(' ' - 1);
    std::uint64_t controls = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
        const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(bytes, belowBlank), bytes);
        controls |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(below)))
                    << (16 * i);
    }
    return controls;
#else
    const LineMasks masks = lineMasksByWords(at);
    return masks.low & ~masks.spaces;
#endif
}

// The masks of the 64 bytes at `at`, all readable.
inline LineMasks lineMasks(const char* at) {
#if defined(__SSE2__)
    return lineMasksBySse2(at);
#else
    return lineMasksByWords(at);
#endif
}

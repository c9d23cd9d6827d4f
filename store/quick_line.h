#pragma once
// The quick reader's pieces for a line of the writer's form that ends within
// its first 64 bytes, its words found from masks of its bytes: readQuickLine
// (store/log_file.cpp) and, inlined where every line of a whole-log reader
// passes, the parts' reader (store/log_scan.cpp), which takes a line whose
// rates are the same bytes as the line before's here and leaves any other to
// readQuickLine.

#include <cstdint>
#include <cstring>

#include "store/line_masks.h"
#include "store/log_entry.h"
#include "store/rate_words.h"

// Where the words of a line stand, from the masks of its first 64 bytes.
struct QuickLineForm {
    std::uint16_t values[6] = {};  // the six numbers
    std::uint64_t starts = 0;      // the words after them (the rates), a bit at each start
    std::uint64_t gaps = 0;        // the bytes of code 32 or less, and the names
    const char* lineEnd = nullptr;
    const char* next = nullptr;  // where the next line starts
};

// The form of the line at `at`, 128 bytes being readable there: six numbers
// of plain digits (five at most, up to 65535) after the names, parted by
// blanks alone, and a line end (CR LF, LF, CR or Ctrl-Z, which stays) as the
// line's first byte below a blank, within 64 bytes. False for anything
// else; the byte reader then decides.
[[gnu::always_inline]] inline bool quickLineForm(const char* at, QuickLineForm& form) {
    const LineMasks masks = lineMasks(at);
    // The line ends at its first byte below a blank; none among the names.
    constexpr std::uint64_t names = 0x3F;
    const std::uint64_t controls = masks.low & ~masks.spaces;
    if (controls == 0 || (controls & names) != 0) return false;
    const int lineEnd = __builtin_ctzll(controls);
    // The names glued to the hour count as a gap before it; the line's end
    // stops every word.
    const std::uint64_t gaps = masks.low | names;
    std::uint64_t starts = ~gaps & (gaps << 1) & ((std::uint64_t{1} << lineEnd) - 1);
    std::uint64_t ends = gaps & (~gaps << 1);
    int numbersEnd = 0;
#pragma GCC unroll 6
    for (std::uint16_t& value : form.values) {
        if (starts == 0) return false;
        const int start = __builtin_ctzll(starts);
        numbersEnd = __builtin_ctzll(ends);
        starts &= starts - 1;
        ends &= ends - 1;
        const int length = numbersEnd - start;
        if (length <= 2) {
            // Most numbers of a line have one digit or two: both values
            // worked out and one taken, with no branch on which.
            const int first = static_cast<unsigned char>(at[start]) - '0';
            const int both = first * 10 + static_cast<unsigned char>(at[start + 1]) - '0';
            value = static_cast<std::uint16_t>(length == 1 ? first : both);
            continue;
        }
        if (length > 5) return false;
        const int digits = digitsValue(at + start, length);
        if (digits > 65535) return false;
        value = static_cast<std::uint16_t>(digits);
    }
    // Plain digits, all six numbers, and a word after them.
    if ((~masks.digits & ~gaps & ((std::uint64_t{1} << numbersEnd) - 1)) != 0) return false;
    if (starts == 0) return false;
    const char* end = at + lineEnd;
    switch (*end) {
        case '\n': form.next = end + 1; break;
        case '\r': form.next = end + (end[1] == '\n' ? 2 : 1); break;
        case 26: form.next = end; break;
        default: return false;  // a tab or another control byte
    }
    form.starts = starts;
    form.gaps = gaps;
    form.lineEnd = end;
    return true;
}

// The bytes at tail, as many as the kept tail has, are the kept tail's: 48
// bytes readable there. Word by word, with no branch.
[[gnu::always_inline]] inline bool sameTail(const char* tail, const RateWords& words) {
    std::uint64_t differ = 0;
#pragma GCC unroll 6
    for (std::size_t i = 0; i < RateWords::tailRoom / 8; ++i) {
        std::uint64_t word;
        std::memcpy(&word, tail + 8 * i, 8);
        differ |= (word & words.tailMask[i]) ^ words.tail[i];
    }
    return differ == 0;
}

// The line's fields into entry, its names three letters each as the last
// entry's were, and its rates.
inline void putQuickEntry(const char* at, const QuickLineForm& form, Real hourlyRate,
                          Real surchargeRate, LogEntry& entry) {
    std::memcpy(entry.weekdayName.data(), at, 3);
    std::memcpy(entry.monthName.data(), at + 3, 3);
    entry.hour = form.values[0];
    entry.minute = form.values[1];
    entry.day = form.values[2];
    entry.year = form.values[3];
    entry.hoursOnLine = form.values[4];
    entry.minutesOnLine = form.values[5];
    entry.hourlyRate = hourlyRate;
    entry.surchargeRate = surchargeRate;
}

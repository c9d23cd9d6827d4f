#include "store/log_file.h"

#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "store/careful_log_reader.h"
#include "store/line_masks.h"
#include "store/quick_line.h"
#include "store/number_forms.h"

namespace {

// Reads a line's fields one word at a time, the words parted by characters
// of code 32 or less, as the number reader parts them.
struct LineCursor {
    const char* at;
    const char* end;

    std::string_view name() {
        std::size_t length = end - at < 3 ? static_cast<std::size_t>(end - at) : 3;
        std::string_view part(at, length);
        at += length;
        return part;
    }

    std::string_view word() {
        while (at < end && static_cast<unsigned char>(*at) <= ' ') ++at;
        const char* start = at;
        // The formatter would take this comparison for a template.
        // clang-format off
        while (at < end && static_cast<unsigned char>(*at) > ' ') ++at;
        // clang-format on
        return std::string_view(start, static_cast<std::size_t>(at - start));
    }
};

// Where the careful reader found a line damaged; false from each reader
// below once it has filled fault.
bool damaged(LogLineFault& fault, const char* field, const char* problem, const char* operation) {
    fault.field = field;
    fault.problem = problem;
    fault.operation = operation;
    return false;
}

bool readField(LineCursor& cursor, std::uint16_t& field, const char* name, LogLineFault& fault) {
    // Plain digits, as the writer writes them, are read in the same pass
    // that finds the word's end.
    while (cursor.at < cursor.end && static_cast<unsigned char>(*cursor.at) <= ' ') ++cursor.at;
    const char* start = cursor.at;
    unsigned digits = 0;
    while (cursor.at < cursor.end && *cursor.at >= '0' && *cursor.at <= '9' &&
           cursor.at - start < 5)
        digits = digits * 10 + static_cast<unsigned>(*cursor.at++ - '0');
    if (cursor.at > start && digits <= 65535 &&
        (cursor.at == cursor.end || static_cast<unsigned char>(*cursor.at) <= ' ')) {
        field = static_cast<std::uint16_t>(digits);
        return true;
    }
    cursor.at = start;
    std::string_view word = cursor.word().substr(0, 32);
    std::int32_t value = 0;
    // A missing field is as bad as a wrong one: the line would otherwise take
    // its numbers from the next.
    if (word.empty()) return damaged(fault, name, "missing", "readInteger");
    if (!parseInteger(word, value)) return damaged(fault, name, "not a number", "readInteger");
    if (value < 0 || value > 65535) return damaged(fault, name, "out of range", "readInteger");
    field = static_cast<std::uint16_t>(value);
    return true;
}

// The rates of a log repeat from line to line: each reader keeps the words
// it read with their values (RateWords), a word looked up by its exact text,
// held zero-padded so that three 8-byte compares match it.
constexpr std::size_t memoWordLength = RateWords::wordLength;
using RateMemo = RateWords::Slot;

struct MemoKey {
    std::uint64_t text[memoWordLength / 8] = {};
    std::size_t length = 0;
};

// False for a word too long to be kept.
bool memoKey(std::string_view word, MemoKey& key) {
    if (word.size() > memoWordLength) return false;
    std::memcpy(key.text, word.data(), word.size());
    key.length = word.size();
    return true;
}

inline RateMemo& memoSlot(RateWords& words, const MemoKey& key) {
    std::uint64_t mix =
        (key.text[0] ^ std::rotl(key.text[1], 21) ^ std::rotl(key.text[2], 42) ^ key.length) *
        0x9E3779B97F4A7C15u;
    return words.slots[mix >> 58];
}

inline bool sameWord(const RateMemo& slot, const MemoKey& key) {
    return slot.length == key.length && slot.text[0] == key.text[0] &&
           slot.text[1] == key.text[1] && slot.text[2] == key.text[2];
}

inline bool recalled(RateWords& words, const MemoKey& key, Real& value) {
    const RateMemo& slot = memoSlot(words, key);
    if (!sameWord(slot, key)) return false;
    value = slot.value;
    return true;
}

// The writer's form of value set against word (store/rate_words.h). Worked
// out once for each word read anew, rather than at every check of a line.
WordForm wordForm(std::string_view word, Real value) {
    char form[24];
    std::string_view text(form, putExponentForm(form, value));
    const bool blanked = !text.empty() && text[0] == ' ';
    std::string_view bare = blanked ? text.substr(1) : text;
    // The check takes the word up to its first byte of code 32 or less, so
    // it relies on a form of one such word.
    if (bare.empty()) return unsureForm;
    for (char c : bare)
        if (static_cast<unsigned char>(c) <= ' ') return unsureForm;
    if (bare != word) return otherForm;
    return blanked ? blankedForm : bareForm;
}

void remember(RateWords& words, const MemoKey& key, Real value) {
    RateMemo& slot = memoSlot(words, key);
    std::memcpy(slot.text, key.text, sizeof slot.text);
    slot.length = key.length;
    slot.value = value;
    slot.form = wordForm(std::string_view(reinterpret_cast<const char*>(key.text), key.length),
                         value);
}

bool readRate(LineCursor& cursor, RateWords& words, Real& rate, const char* name,
              LogLineFault& fault) {
    std::string_view word = cursor.word().substr(0, 64);
    if (word.empty()) return damaged(fault, name, "missing", "readReal");
    MemoKey key;
    bool keep = memoKey(word, key);
    Real value = 0;
    if (!(keep && recalled(words, key, value))) {
        if (!parseReal(word, value)) return damaged(fault, name, "not a number", "readReal");
        if (keep) remember(words, key, value);
    }
    rate = value;
    return true;
}

// The reader of the file layer keeps its rate words here.
RateWords serialWords;

inline void assignName(std::string& name, std::string_view text) {
    // Names are three letters: put into the room the last one left.
    if (text.size() == 3 && name.size() == 3)
        std::memcpy(name.data(), text.data(), 3);
    else
        name.assign(text);
}

bool blankText(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// The decimal digits of value at `at`; gives the end of them. Two digits at
// a time from a table: six numbers on every line of every rewrite.
char* putNumber(char* at, std::uint16_t value) {
    unsigned v = value;
    if (v < 10) {
        *at++ = static_cast<char>('0' + v);
        return at;
    }
    if (v < 100) {
        std::memcpy(at, digitPairs + 2 * v, 2);
        return at + 2;
    }
    char digits[6];
    char* end = digits + sizeof digits;
    char* p = end;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, digitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, digitPairs + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    std::size_t count = static_cast<std::size_t>(end - p);
    std::memcpy(at, p, count);
    return at + count;
}

// What a byte is to the line reader: part of a word, a blank between words
// (any other code of 32 or less), or the end of the line (CR, LF, Ctrl-Z).
enum ByteKind : unsigned char { wordByte, blankByte, lineEndByte };

constexpr std::array<ByteKind, 256> byteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int c = 0; c < 256; ++c) kinds[c] = c > ' ' ? wordByte : blankByte;
    kinds['\r'] = kinds['\n'] = kinds[26] = lineEndByte;
    return kinds;
}();

ByteKind kindOf(const char* at) { return byteKinds[static_cast<unsigned char>(*at)]; }

// A word of a rate as the memo keys it, taken straight from the line: up to
// 24 bytes are looked at 8 at a time for the first of code 32 or less. The
// bytes at start must have 24 more behind them in the buffer. Gives the
// word's length, or 0 when it is longer than a key holds.
std::size_t quickWordKey(const char* start, MemoKey& key) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    for (std::size_t chunk = 0; chunk < memoWordLength / 8; ++chunk) {
        std::uint64_t bytes;
        std::memcpy(&bytes, start + 8 * chunk, 8);
        // The lowest byte flagged is the first below 33; flags above it can
        // be false, and are never looked at.
        std::uint64_t low = (bytes - ones * 33) & ~bytes & highs;
        if (low != 0) {
            std::size_t inChunk = static_cast<std::size_t>(std::countr_zero(low)) / 8;
            key.text[chunk] = inChunk == 0 ? 0 : bytes & (~std::uint64_t{0} >> (64 - 8 * inChunk));
            key.length = 8 * chunk + inChunk;
            return key.length;
        }
        key.text[chunk] = bytes;
    }
    return 0;
}

// The rate of the word at `at` keyed by key, as rate i (0 the hourly, 1 the
// surcharge) of the line: the last line's when the word is the same, else
// the memo's, else read and kept. False when the word is no number.
bool quickRate(RateWords& words, int i, const MemoKey& key, const char* at, Real& rate) {
    RateMemo& last = words.last[i];
    if (sameWord(last, key)) {
        rate = last.value;
        return true;
    }
    if (!recalled(words, key, rate)) {
        if (!parseReal(std::string_view(at, key.length), rate)) return false;
        remember(words, key, rate);
    }
    // The slot holds the word now, its form worked out.
    last = memoSlot(words, key);
    words.tailLength = 0;
    return true;
}

// The quick reader a byte at a time, for any line within reach of `end`.
const char* readQuickLineBytewise(const char* at, const char* end, LogEntry& entry,
                                  RateWords& words) {
    constexpr std::size_t quickLineLength = 160;
    std::size_t left = static_cast<std::size_t>(end - at);
    // A line ends within the first quickLineLength bytes or is left to the
    // careful reader; every scan below stops at that limit, short of the end
    // of the buffer.
    const char* limit = at + (left < quickLineLength ? left : quickLineLength);
    if (limit - at < 8) return nullptr;
    for (int i = 0; i < 6; ++i)
        if (kindOf(at + i) == lineEndByte) return nullptr;
    // Names are three letters: put into the room the last line's left.
    if (entry.weekdayName.size() == 3 && entry.monthName.size() == 3) {
        std::memcpy(entry.weekdayName.data(), at, 3);
        std::memcpy(entry.monthName.data(), at + 3, 3);
    } else {
        assignName(entry.weekdayName, std::string_view(at, 3));
        assignName(entry.monthName, std::string_view(at + 3, 3));
    }
    at += 6;

    std::uint16_t* fields[6] = {&entry.hour, &entry.minute,      &entry.day,
                                &entry.year, &entry.hoursOnLine, &entry.minutesOnLine};
    for (std::uint16_t* field : fields) {
        while (at < limit && kindOf(at) == blankByte) ++at;
        // Six digits and the byte after them in view.
        if (limit - at < 7) return nullptr;
        unsigned value = static_cast<unsigned char>(*at) - 48u;
        if (value > 9) return nullptr;
        // Five digits at most: a longer word is left to the careful reader.
        const char* last = at + 4;
        for (unsigned digit; (digit = static_cast<unsigned char>(*++at) - 48u) <= 9;) {
            if (at > last) return nullptr;
            value = value * 10 + digit;
        }
        if (kindOf(at) == wordByte || value > 65535) return nullptr;
        *field = static_cast<std::uint16_t>(value);
    }

    Real* rates[2] = {&entry.hourlyRate, &entry.surchargeRate};
    for (int i = 0; i < 2; ++i) {
        Real* rate = rates[i];
        while (at < limit && kindOf(at) == blankByte) ++at;
        if (limit - at < static_cast<std::ptrdiff_t>(memoWordLength)) return nullptr;
        MemoKey key;
        std::size_t length = quickWordKey(at, key);
        if (length == 0 || !quickRate(words, i, key, at, *rate)) return nullptr;
        at += length;
    }

    // Whatever else the line holds is passed over, then its line end: CR LF,
    // LF or CR alone. A Ctrl-Z stays, to end the file for every later look.
    while (at < limit && kindOf(at) != lineEndByte) ++at;
    if (at == limit) return nullptr;
    if (*at == '\n') return at + 1;
    if (*at == '\r') {
        // Its LF may stand past what is in view.
        if (at + 1 == limit) return nullptr;
        return at + (at[1] == '\n' ? 2 : 1);
    }
    return at;
}

// The first `count` bytes of the 8 at `at` as they stand in memory, the rest
// zeros: a rate word's part of a key.
std::uint64_t keyPart(const char* at, std::size_t count) {
    if (count == 0) return 0;
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    if (count >= 8) return word;
    if constexpr (std::endian::native == std::endian::big)
        return word & ~(~std::uint64_t{0} >> (8 * count));
    return word & ~(~std::uint64_t{0} << (8 * count));
}

// The tail of a line (its bytes from the hourly rate to the line end) kept
// with the rates it gave, in words of 8 bytes, with a mask of its bytes in
// each.
void keepTail(const char* tail, std::size_t length, RateWords& words) {
    for (std::size_t i = 0; i < RateWords::tailRoom / 8; ++i) {
        const std::size_t bytes = length > 8 * i ? length - 8 * i : 0;
        words.tailMask[i] = keyPart("\xff\xff\xff\xff\xff\xff\xff\xff", bytes);
        words.tail[i] = keyPart(tail + 8 * i, bytes);
    }
    words.tailLength = length;
}

// The quick reader for a line that ends within 64 bytes, at least 128 being
// in view: its words are found from two masks of the line's bytes rather
// than a byte at a time, and its rates, most often, from the bytes of the
// last line's. It takes only lines whose words are parted by blanks alone,
// up to their CR LF, LF, CR or Ctrl-Z, as the byte reader would take them;
// anything else it leaves to the byte reader (nullptr), which then decides.
// Inlined into readQuickLine, its one caller, which every line of every
// whole-log reader passes through.
[[gnu::always_inline]] inline const char* readShortQuickLine(const char* at, LogEntry& entry,
                                                             RateWords& words) {
    QuickLineForm form;
    if (!quickLineForm(at, form)) return nullptr;
    std::uint64_t starts = form.starts;
    const std::uint64_t gaps = form.gaps;
    const char* end = form.lineEnd;
    const char* next = form.next;
    const std::size_t rateStart = static_cast<std::size_t>(__builtin_ctzll(starts));
    const char* tail = at + rateStart;
    const std::size_t tailLength = static_cast<std::size_t>(next - tail);
    Real rates[2];
    if (tailLength == words.tailLength && sameTail(tail, words)) {
        rates[0] = words.last[0].value;
        rates[1] = words.last[1].value;
    } else {
        for (int i = 0; i < 2; ++i) {
            if (starts == 0) return nullptr;
            const int start = __builtin_ctzll(starts);
            starts &= starts - 1;
            const std::size_t length = static_cast<std::size_t>(__builtin_ctzll(gaps >> start));
            if (length >= memoWordLength) return nullptr;
            MemoKey key;
            const char* word = at + start;
            key.text[0] = keyPart(word, length);
            key.text[1] = keyPart(word + 8, length > 8 ? length - 8 : 0);
            key.text[2] = keyPart(word + 16, length > 16 ? length - 16 : 0);
            key.length = length;
            if (!quickRate(words, i, key, word, rates[i])) return nullptr;
        }
        if (next > end && tailLength <= RateWords::tailRoom) keepTail(tail, tailLength, words);
    }
    if (entry.weekdayName.size() != 3 || entry.monthName.size() != 3) {
        assignName(entry.weekdayName, std::string_view(at, 3));
        assignName(entry.monthName, std::string_view(at + 3, 3));
    }
    putQuickEntry(at, form, rates[0], rates[1], entry);
    return next;
}

}  // namespace

const char* readQuickLine(const char* at, const char* end, LogEntry& entry, RateWords& words) {
    // The masks look at 64 bytes, a rate's key at 24 from a word that starts
    // within them, the last line's rates at 48.
    constexpr std::ptrdiff_t maskedView = 128;
    if (end - at >= maskedView)
        if (const char* next = readShortQuickLine(at, entry, words)) return next;
    return readQuickLineBytewise(at, end, entry, words);
}

bool blankLogLine(std::string_view line) { return blankText(line); }

bool readCarefully(std::string_view line, LogEntry& entry, RateWords& words, LogLineFault& fault) {
    LineCursor cursor{line.data(), line.data() + line.size()};
    // The two names stand glued together and to the hour.
    assignName(entry.weekdayName, cursor.name());
    assignName(entry.monthName, cursor.name());
    return readField(cursor, entry.hour, "hour", fault) &&
           readField(cursor, entry.minute, "minute", fault) &&
           readField(cursor, entry.day, "day", fault) &&
           readField(cursor, entry.year, "year", fault) &&
           readField(cursor, entry.hoursOnLine, "hours", fault) &&
           readField(cursor, entry.minutesOnLine, "minutes", fault) &&
           readRate(cursor, words, entry.hourlyRate, "hourly rate", fault) &&
           readRate(cursor, words, entry.surchargeRate, "surcharge rate", fault);
}

namespace {

// Reads the next entry, trying the fast path first at each line when
// quickly is set; the careful reader alone otherwise.
LogRead readNextEntry(TextFile& file, LogEntry& entry, LogLineFault& fault, bool quickly) {
    for (;;) {
        if (quickly && file.reading) {
            const char* at = file.buffer.data() + file.position;
            if (const char* next = readQuickLine(at, file.buffer.data() + file.buffer.size(), entry,
                                                 serialWords)) {
                file.position += static_cast<std::size_t>(next - at);
                return LogRead::entry;
            }
        }
        if (atEnd(file)) return LogRead::end;
        std::string_view line = currentLine(file);
        // A blank line, such as an empty last line, is no entry.
        if (blankText(line)) {
            skipLine(file);
            continue;
        }
        bool whole = readCarefully(line, entry, serialWords, fault);
        if (!whole) return LogRead::damaged;
        // Past what was read of the line, then past its line end.
        file.position += line.size();
        skipLine(file);
        return LogRead::entry;
    }
}

// A damaged line ends the program, as every failure of the file layer does.
bool readOrFail(TextFile& file, LogEntry& entry, bool quickly) {
    LogLineFault fault;
    LogRead read = readNextEntry(file, entry, fault, quickly);
    if (read == LogRead::damaged) failFileOperation(106, fault.operation, file.name);
    return read == LogRead::entry;
}

}  // namespace

bool readLogLine(TextFile& file, LogEntry& entry) { return readOrFail(file, entry, true); }

bool readLogLineCarefully(TextFile& file, LogEntry& entry) {
    return readOrFail(file, entry, false);
}

LogRead readLogEntry(TextFile& file, LogEntry& entry, LogLineFault& fault) {
    return readNextEntry(file, entry, fault, true);
}

namespace {

// Six numbers of up to 5 digits and their blanks, two rates of up to 18
// characters with a blank before each, CR LF.
constexpr std::size_t lineRestRoom = 6 * 6 + 2 * 19 + 2;

// The line after the names, CR LF at its end, put at `at`; gives its end.
char* putLineRest(char* at, const LogEntry& entry) {
    const std::uint16_t fields[6] = {entry.hour, entry.minute,      entry.day,
                                     entry.year, entry.hoursOnLine, entry.minutesOnLine};
    for (int i = 0; i < 6; ++i) {
        if (i > 0) *at++ = ' ';
        at = putNumber(at, fields[i]);
    }
    *at++ = ' ';
    at += putExponentForm(at, entry.hourlyRate);
    *at++ = ' ';
    at += putExponentForm(at, entry.surchargeRate);
    *at++ = '\r';
    *at++ = '\n';
    return at;
}

}  // namespace

void writeLogLine(TextFile& file, const LogEntry& entry) {
    // The line is made whole here and handed over in one piece. Names are
    // three letters; longer ones, which only a caller's mistake could give,
    // go ahead of the rest.
    constexpr std::size_t nameRoom = 16;
    char line[nameRoom + lineRestRoom];
    char* at = line;
    std::size_t names = entry.weekdayName.size() + entry.monthName.size();
    if (entry.weekdayName.size() == 3 && entry.monthName.size() == 3) {
        std::memcpy(at, entry.weekdayName.data(), 3);
        std::memcpy(at + 3, entry.monthName.data(), 3);
        at += 6;
    } else if (names <= nameRoom) {
        std::memcpy(at, entry.weekdayName.data(), entry.weekdayName.size());
        at += entry.weekdayName.size();
        std::memcpy(at, entry.monthName.data(), entry.monthName.size());
        at += entry.monthName.size();
    } else {
        writeText(file, entry.weekdayName);
        writeText(file, entry.monthName);
    }
    at = putLineRest(at, entry);
    writeText(file, std::string_view(line, static_cast<std::size_t>(at - line)));
}

std::string logLineText(const LogEntry& entry) {
    std::string text;
    appendLogLine(text, entry);
    return text;
}

void appendLogLine(std::string& text, const LogEntry& entry) {
    text += entry.weekdayName;
    text += entry.monthName;
    char rest[lineRestRoom];
    text.append(rest, static_cast<std::size_t>(putLineRest(rest, entry) - rest));
}

namespace {

// The digits of value and a blank after them at `at`, as putNumber puts
// them; gives their end. Years take four digits, most other fields two.
inline char* putField(char* at, unsigned value) {
    if (value < 10) {
        *at++ = static_cast<char>('0' + value);
    } else if (value < 100) {
        std::memcpy(at, digitPairs + 2 * value, 2);
        at += 2;
    } else if (value < 1000) {
        *at = static_cast<char>('0' + value / 100);
        std::memcpy(at + 1, digitPairs + 2 * (value % 100), 2);
        at += 3;
    } else if (value < 10000) {
        std::memcpy(at, digitPairs + 2 * (value / 100), 2);
        std::memcpy(at + 2, digitPairs + 2 * (value % 100), 2);
        at += 4;
    } else {
        // Not putNumber, which stays inlined into the writer.
        *at = static_cast<char>('0' + value / 10000);
        std::memcpy(at + 1, digitPairs + 2 * (value / 100 % 100), 2);
        std::memcpy(at + 3, digitPairs + 2 * (value % 100), 2);
        at += 5;
    }
    *at++ = ' ';
    return at;
}

// Whether the writer's form of rate is known from word: the value the word
// was read as, and its form a blank and the word, or the word alone.
inline bool formKnown(const RateMemo& word, Real rate) {
    return std::bit_cast<std::uint64_t>(word.value) == std::bit_cast<std::uint64_t>(rate) &&
           (word.form == blankedForm || word.form == bareForm);
}

// The writer's form of word's value, known (formKnown), at `at`; gives its
// end. The word's whole room is copied: there is space behind.
inline char* putKnownForm(char* at, const RateMemo& word) {
    if (word.form == blankedForm) *at++ = ' ';
    std::memcpy(at, word.text, sizeof word.text);
    return at + word.length;
}

}  // namespace

bool inWritersForm(std::string_view line, const LogEntry& entry, const RateWords& words) {
    // The rates of the line just read are most often the words kept last,
    // whose forms are known; any other is formatted.
    const RateMemo& hourly = words.last[0];
    const RateMemo& surcharge = words.last[1];
    if (!formKnown(hourly, entry.hourlyRate) || !formKnown(surcharge, entry.surchargeRate))
        return inWritersForm(line, entry);
    if (entry.weekdayName.size() != 3 || entry.monthName.size() != 3) return false;
    // Six numbers and their blanks, two rates with a blank before each, their
    // rooms copied whole, CR LF.
    char rest[6 * 6 + 2 * (2 + RateWords::wordLength) + 2];
    char* at = rest;
    const std::uint16_t fields[6] = {entry.hour, entry.minute,      entry.day,
                                     entry.year, entry.hoursOnLine, entry.minutesOnLine};
    for (std::uint16_t field : fields) at = putField(at, field);
    at = putKnownForm(at, hourly);
    *at++ = ' ';
    at = putKnownForm(at, surcharge);
    *at++ = '\r';
    *at++ = '\n';
    const auto length = static_cast<std::size_t>(at - rest);
    return line.size() == 6 + length && std::memcmp(line.data() + 6, rest, length) == 0;
}

bool inWritersForm(std::string_view line, const LogEntry& entry) {
    // Names of three letters stand as they are; only the rest is compared.
    if (entry.weekdayName.size() != 3 || entry.monthName.size() != 3 || line.size() < 6 + 2)
        return false;
    char rest[lineRestRoom];
    std::size_t length = static_cast<std::size_t>(putLineRest(rest, entry) - rest);
    return line.size() == 6 + length && std::memcmp(line.data() + 6, rest, length) == 0;
}

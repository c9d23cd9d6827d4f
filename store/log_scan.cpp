#include "store/log_scan.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "console/os_errors.h"
#include "console/program_end.h"
#include "store/calendar.h"
#include "store/entry_date.h"
#include "store/file_system.h"
#include "store/line_masks.h"
#include "store/parallel.h"
#include "store/quick_line.h"
#include "store/system_calls.h"
#include "store/text_file.h"

namespace {

// Parts small enough that the threads, which start one after another, end
// close together.
constexpr std::int64_t bytesPerPart = 1 << 19;
constexpr std::size_t blockSize = 1 << 15;
// What the quick reader wants in view past a line's start.
constexpr std::size_t lookAhead = partLookAhead;

// How many of the `length` bytes at `at` stand before the first CR or LF
// (and, with mark, Ctrl-Z): length when none does. A search for each byte
// over the whole, so that a long line is passed at the speed of memchr.
std::size_t beforeLineEnd(const char* at, std::size_t length, bool mark) {
    std::size_t span = length;
    if (const void* lf = std::memchr(at, '\n', span))
        span = static_cast<std::size_t>(static_cast<const char*>(lf) - at);
    if (const void* cr = std::memchr(at, '\r', span))
        span = static_cast<std::size_t>(static_cast<const char*>(cr) - at);
    if (mark)
        if (const void* cut = std::memchr(at, 26, span))
            span = static_cast<std::size_t>(static_cast<const char*>(cut) - at);
    return span;
}

}  // namespace

// The blocks of a log of several parts, one for each thread that reads it,
// made and touched before the threads start: a thread that faulted in the
// pages of a block of its own would wait while the next thread's stack is
// mapped, the kernel holding one lock over the process's memory map for
// both. A part takes one for its first read and puts it back at its end.
struct BlockShelf {
    std::mutex mutex;
    std::vector<std::unique_ptr<char[]>> blocks;  // of blockSize bytes each
};

namespace {

void takeShelvedBlock(LogPart& part) {
    const std::lock_guard<std::mutex> hold(part.shelf->mutex);
    std::vector<std::unique_ptr<char[]>>& blocks = part.shelf->blocks;
    if (blocks.empty()) return;
    part.block = std::move(blocks.back());
    part.blockRoom = blockSize;
    blocks.pop_back();
}

// Lets go of the part's block: back on the shelf when it came from there.
void releaseBlock(LogPart& part) {
    if (part.shelf != nullptr && part.blockRoom == blockSize) {
        const std::lock_guard<std::mutex> hold(part.shelf->mutex);
        part.shelf->blocks.push_back(std::move(part.block));
    }
    part.block.reset();
    part.blockRoom = 0;
}

// Keeps the bytes from `at` on and reads more behind them: at least `want`
// bytes from `at` on when the file has them. False on a failed read.
bool fillBlock(LogPart& part, std::size_t want) {
    std::size_t kept = part.blockLength - part.at;
    if (kept > 0 && part.at > 0) std::memmove(part.block.get(), part.block.get() + part.at, kept);
    part.blockStart += static_cast<std::int64_t>(part.at);
    part.at = 0;
    part.blockLength = kept;
    std::size_t room = want > blockSize ? want : blockSize;
    if (part.blockRoom == 0 && room == blockSize && part.shelf != nullptr) takeShelvedBlock(part);
    if (room > part.blockRoom) {
        // A long line grows its block by doubling, so that reading it costs
        // time in its length, not in its length squared.
        if (room < 2 * part.blockRoom) room = 2 * part.blockRoom;
        std::unique_ptr<char[]> bigger(new char[room]);
        if (kept > 0)
            std::memcpy(bigger.get(), part.block.get(), kept);  // no block yet at the start
        part.block = std::move(bigger);
        part.blockRoom = room;
    }
    while (part.blockLength < want) {
        std::int64_t offset = part.blockStart + static_cast<std::int64_t>(part.blockLength);
        if (offset >= part.fileSize) break;
        // Counted by the fault plan; a failure is noted for the part and
        // reported in log order.
        long got = readAt(part.fd, part.block.get() + part.blockLength,
                          part.blockRoom - part.blockLength, offset);
        if (got < 0) {
            part.readError = errno;
            return false;
        }
        if (got == 0) {
            part.fileSize = offset;  // the file was cut short behind us
            break;
        }
        part.blockLength += static_cast<std::size_t>(got);
    }
    return true;
}

std::size_t inView(const LogPart& part) { return part.blockLength - part.at; }
bool atFileEnd(const LogPart& part, std::size_t bytes) {
    return part.blockStart + static_cast<std::int64_t>(part.at + bytes) >= part.fileSize;
}

std::int64_t offsetOf(const LogPart& part) {
    return part.blockStart + static_cast<std::int64_t>(part.at);
}

// Finds the first line that starts at `from` or later: a line starts after a
// LF, or after a CR not followed by a LF. A part with no line start before
// `to` is left standing at `to`, with nothing to read: the search stops there
// rather than run on to the end of a long line that began before the part.
// False on a failed read.
bool findFirstLine(LogPart& part) {
    part.blockStart = part.from - 1;
    part.blockLength = part.at = 0;
    for (;;) {
        if (!fillBlock(part, lookAhead)) return false;
        const char* data = part.block.get() + part.at;
        std::size_t length = inView(part);
        // A line end at to - 1 or later starts no line of this part.
        const std::int64_t before = part.to - 1 - offsetOf(part);
        const bool last = before <= static_cast<std::int64_t>(length);
        if (last) length = before > 0 ? static_cast<std::size_t>(before) : 0;
        std::size_t i = beforeLineEnd(data, length, false);
        if (i == length) {
            if (last) {
                part.blockStart = part.to;
                part.at = part.blockLength = 0;
                return true;
            }
            if (atFileEnd(part, length)) {
                part.at += length;
                return true;
            }
            part.at += length;
            continue;
        }
        // A CR LF is one line end: its LF may be in the next block.
        if (data[i] == '\r' && i + 1 == length && !atFileEnd(part, length)) {
            part.at += i;
            if (!fillBlock(part, 2)) return false;
            data = part.block.get() + part.at;
            i = 0;
        }
        part.at += i + (data[i] == '\r' && i + 1 < inView(part) && data[i + 1] == '\n' ? 2 : 1);
        return true;
    }
}

// readQuickLine, a line with the rates of the line before taken here.
[[gnu::always_inline]] inline const char* readQuickLineHere(const char* at, const char* end,
                                                            LogEntry& entry, RateWords& words) {
    // The masks look at 64 bytes, the last line's rates at 48 from a word
    // that starts within them.
    constexpr std::ptrdiff_t maskedView = 128;
    QuickLineForm form;
    if (end - at >= maskedView && words.tailLength != 0 && entry.weekdayName.size() == 3 &&
        entry.monthName.size() == 3 && quickLineForm(at, form)) {
        const char* tail = at + __builtin_ctzll(form.starts);
        if (static_cast<std::size_t>(form.next - tail) == words.tailLength &&
            sameTail(tail, words)) {
            putQuickEntry(at, form, words.last[0].value, words.last[1].value, entry);
            return form.next;
        }
    }
    return readQuickLine(at, end, entry, words);
}

// What the careful reading of one line gave.
enum class WholeLine { entry, blank, stop };

// The line at the part's place read whole, however long, through the careful
// reader: an entry, a blank line passed over, or the end of the reading (a
// failed read, a bad line, or a Ctrl-Z that ended a blank line).
WholeLine readWholeLine(LogPart& part, LogEntry& entry) {
    // The line runs to the first CR, LF or Ctrl-Z.
    std::size_t length = 0;
    const char* data;
    for (;;) {
        data = part.block.get() + part.at;
        std::size_t left = inView(part);
        length += beforeLineEnd(data + length, left - length, true);
        // The LF of a CR LF must be in view too.
        if ((length < left && !(data[length] == '\r' && length + 1 == left)) ||
            atFileEnd(part, left))
            break;
        if (!fillBlock(part, left + blockSize)) return WholeLine::stop;
    }
    data = part.block.get() + part.at;
    std::size_t left = inView(part);
    std::string_view line(data, length);
    std::size_t next = length;
    bool cut = length < left && data[length] == 26;
    if (next < left && data[next] == '\r') ++next;
    if (next < left && data[next] == '\n' && (next == length || data[length] == '\r')) ++next;
    bool blank = blankLogLine(line);
    ++part.lines;
    if (!blank) {
        if (!readCarefully(line, entry, part.words, part.fault)) {
            failPart(part, 106, part.fault.operation);
            return WholeLine::stop;
        }
        part.entryLine = std::string_view(data, next);
        part.entryStart = offsetOf(part);
    }
    part.at += next;
    if (cut) part.endsLog = true;
    if (!blank) {
        ++part.entries;
        return WholeLine::entry;
    }
    return cut ? WholeLine::stop : WholeLine::blank;
}

}  // namespace

void openLogView(LogView& view, std::string_view path, unsigned cores, std::int64_t partBytes) {
    // The file layer finds the name (letter case aside) and reports a failed
    // open with the program's error numbers.
    TextFile file;
    openForReading(file, path);
    openLogView(view, file, cores, partBytes);
    closeFile(file);
}

void openLogView(LogView& view, const TextFile& file, unsigned cores, std::int64_t partBytes) {
    closeLogView(view);
    view.name = file.name;
    // Through the file layer, so that a failed look ends the program: a log
    // taken for empty would be replaced by one line at the next recording.
    view.fd = duplicateDescriptor(file.fd, "openForReading", file.name, file.path);
    const FileFacts facts = factsOf(view.fd, "openForReading", file.name, file.path);
    view.size = facts.size;
    view.device = facts.device;
    view.inode = facts.inode;
    view.changed = facts.changed;

    if (cores == 0) cores = usableCores();
    view.threads = cores;
    if (partBytes <= 0) partBytes = bytesPerPart;
    // Parts of a few bytes are for tests; a part of its own for every line of
    // a long log would cost more than it gives.
    constexpr std::int64_t mostParts = 4096;
    std::int64_t count = view.size / partBytes + 1;
    if (count > mostParts) count = mostParts;
    view.parts.resize(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        LogPart& part = view.parts[static_cast<std::size_t>(i)];
        part.fd = view.fd;
        part.fileSize = view.size;
        part.from = view.size / count * i;
        part.to = i + 1 == count ? view.size : view.size / count * (i + 1);
    }
    if (count > 1) {
        view.shelf = std::make_shared<BlockShelf>();
        const std::size_t blocks = cores < view.parts.size() ? cores : view.parts.size();
        for (std::size_t i = 0; i < blocks; ++i) {
            std::unique_ptr<char[]> block(new char[blockSize]);
            std::memset(block.get(), 0, blockSize);
            view.shelf->blocks.push_back(std::move(block));
        }
        for (LogPart& part : view.parts) part.shelf = view.shelf.get();
    }
}

void openStreamLogView(LogView& view, std::string_view path, unsigned cores,
                       std::int64_t partBytes) {
    const std::string name(path);
    bool stream = true;
    std::int64_t size = 0;
    const int in = openToReadThrough(name, "openForReading", stream, size);
    const FileFacts pipe = factsOf(in, "openForReading", name, name);
    TextFile held;
    held.name = name;
    held.path = name;
    held.fd = sysMemoryFile();
    if (held.fd < 0) failSystemCall(errno, "openForReading", name, name);
    std::string room(blockSize, '\0');
    for (std::size_t got; (got = readBytes(in, room.data(), room.size(), name, name)) > 0;)
        writeBytes(held.fd, std::string_view(room.data(), got), name, name);
    closeDescriptor(in, name, name);
    openLogView(view, held, cores, partBytes);
    closeDescriptor(held.fd, name, name);
    view.device = pipe.device;
    view.inode = pipe.inode;
}

void rewindLogView(LogView& view) {
    for (LogPart& part : view.parts) {
        LogPart fresh;
        fresh.fd = part.fd;
        fresh.from = part.from;
        fresh.to = part.to;
        fresh.fileSize = part.fileSize;
        fresh.shelf = part.shelf;
        if (part.block) releaseBlock(part);
        part = std::move(fresh);
    }
}

void closeLogView(LogView& view) {
    if (view.fd >= 0) ::close(view.fd);
    view = LogView{};
}

namespace {

// To the part's first line, its block read; false on a failed read.
bool startPart(LogPart& part) {
    part.started = true;
    if (part.from > 0) return findFirstLine(part);
    return fillBlock(part, lookAhead);
}

}  // namespace

namespace {

// readPartEntry, inlined into the dated reading too: every line of every
// whole-log reader passes through it.
[[gnu::always_inline]] inline bool readPartEntryHere(LogPart& part, LogEntry& entry) {
    if (part.finished) return false;
    if (!part.started && !startPart(part)) return false;
    for (;;) {
        // Lines that start in the part are its own; the last may run past.
        if (part.endsLog || partStopped(part) || offsetOf(part) >= part.to ||
            offsetOf(part) >= part.fileSize) {
            part.finished = true;
            releaseBlock(part);  // for the next part
            return false;
        }
        if (inView(part) < lookAhead && !atFileEnd(part, inView(part)) &&
            !fillBlock(part, lookAhead))
            return false;
        const char* data = part.block.get() + part.at;
        const char* end = part.block.get() + part.blockLength;
        if (const char* next = readQuickLineHere(data, end, entry, part.words)) {
            ++part.lines;
            ++part.entries;
            part.entryLine = std::string_view(data, static_cast<std::size_t>(next - data));
            part.entryStart = offsetOf(part);
            part.at += static_cast<std::size_t>(next - data);
            // A Ctrl-Z where the line ended ends the log.
            if (next < end && *next == 26) part.endsLog = true;
            return true;
        }
        const WholeLine taken = readWholeLine(part, entry);
        if (taken == WholeLine::entry) return true;
        if (taken == WholeLine::stop) return false;
    }
}

}  // namespace

bool readPartEntry(LogPart& part, LogEntry& entry) { return readPartEntryHere(part, entry); }

bool readDatedPartEntry(LogPart& part, LogEntry& entry, int& month) {
    if (!readPartEntryHere(part, entry)) return false;
    std::uint64_t day = 0;
    if (entry.monthName.size() == 3) {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(entry.monthName[i]));
        };
        day = byte(0) | byte(1) << 8 | byte(2) << 16 | std::uint64_t{entry.day} << 24 |
              std::uint64_t{entry.year} << 40 | std::uint64_t{1} << 63;
        // The same day as the entry before: only the clock's fields are new.
        if (day == part.toldDay && entry.hour <= 23 && entry.minute <= 59) {
            month = part.toldMonth;
            return true;
        }
    }
    if (entryDateTold(entry, month, part.fault)) {
        part.toldDay = day;
        part.toldMonth = month;
        return true;
    }
    failPart(part, 106, part.fault.operation);
    return false;
}

bool passSameLine(LogPart& part, std::string_view line) {
    if (!part.started || part.finished || part.endsLog || partStopped(part) || line.empty() ||
        line.back() != '\n')
        return false;
    const std::int64_t start = offsetOf(part);
    if (start >= part.to || start >= part.fileSize || inView(part) < line.size()) return false;
    const char* data = part.block.get() + part.at;
    if (std::memcmp(data, line.data(), line.size()) != 0) return false;
    ++part.lines;
    ++part.entries;
    part.entryLine = std::string_view(data, line.size());
    part.entryStart = start;
    part.at += line.size();
    // A Ctrl-Z where the line ended ends the log, as for a line read.
    if (part.at < part.blockLength && part.block[part.at] == 26) part.endsLog = true;
    return true;
}

namespace {

// The first byte below a blank (a CR, a LF, a Ctrl-Z, a tab) among the first
// `limit` bytes at data, eight bytes at a time: its offset, or limit. The
// lowest byte a word flags is always one below a blank.
std::size_t firstControlByte(const char* data, std::size_t limit) {
    constexpr std::uint64_t blanks = 0x2020202020202020u, highBits = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= limit; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        const std::uint64_t below = (word - blanks) & ~word & highBits;
        if (below != 0) return i + static_cast<std::size_t>(std::countr_zero(below)) / 8;
    }
    for (; i < limit; ++i)
        if (static_cast<unsigned char>(data[i]) < ' ') return i;
    return limit;
}

}  // namespace

namespace {

// The part stands at a line of its own, in view.
bool atLineOfPart(const LogPart& part) {
    if (!part.started || part.finished || part.endsLog || partStopped(part)) return false;
    const std::int64_t start = offsetOf(part);
    return start < part.to && start < part.fileSize && inView(part) > 0;
}

// Whether the name in the fourth to sixth bytes of line is one of the twelve
// months but none wanted. passed holds the name last found so (with a bit
// above it, 0 for none): the lines of a log in date order come a month at a
// time.
inline bool namesAnotherMonth(const char* line, const WantedMonths& wanted,
                              std::uint32_t& passed) {
    const std::uint32_t name = static_cast<std::uint32_t>(static_cast<unsigned char>(line[3])) |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(line[4])) << 8 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(line[5])) << 16 |
                               std::uint32_t{1} << 24;
    if (name == passed) return true;
    const int month = monthNumber(std::string_view(line + 3, 3));
    if (month == 0 || (wanted.months >> month & 1u) != 0) return false;
    passed = name;
    return true;
}

// The line end at data[length] (a CR LF or a LF, both in view) passed: the
// line's length with it, or 0 for any other byte there.
inline std::size_t withLineEnd(const char* data, std::size_t length, std::size_t left) {
    if (data[length] == '\n') return length + 1;
    if (data[length] == '\r' && length + 1 < left && data[length + 1] == '\n') return length + 2;
    return 0;
}

// Passes over the one line at the part's place when passLinesOfOtherMonths
// passes it, looked at a byte at a time: a blank line as the reader passes
// it, or one of another month. False, the part left as it was, otherwise.
bool passOneLine(LogPart& part, const WantedMonths& wanted, std::uint32_t& passed) {
    constexpr std::size_t longestLine = 160;
    if (!atLineOfPart(part)) return false;
    const char* data = part.block.get() + part.at;
    const std::size_t left = inView(part);
    const std::size_t limit = left < longestLine ? left : longestLine;
    const std::size_t content = beforeLineEnd(data, limit, true);
    if (content < limit && blankLogLine(std::string_view(data, content))) {
        // As the reader passes a blank line: its CR, its LF, a Ctrl-Z ending
        // the log; the LF of a CR LF must be in view.
        if (data[content] == '\r' && content + 1 == left && !atFileEnd(part, left)) return false;
        std::size_t next = content;
        if (data[next] == '\r') ++next;
        if (next < left && data[next] == '\n' && (next == content || data[content] == '\r'))
            ++next;
        ++part.lines;
        if (data[content] == 26) part.endsLog = true;
        part.at += next;
        return true;
    }
    const std::size_t length = firstControlByte(data, limit);
    if (length < 6 || length == limit || !namesAnotherMonth(data, wanted, passed)) return false;
    const std::size_t next = withLineEnd(data, length, left);
    if (next == 0) return false;
    ++part.lines;
    part.at += next;
    // A Ctrl-Z where the line ended ends the log, as for a line read.
    if (part.at < part.blockLength && part.block[part.at] == 26) part.endsLog = true;
    return true;
}

}  // namespace

std::int64_t passLinesOfOtherMonths(LogPart& part, const WantedMonths& wanted) {
    const std::int64_t before = part.lines;
    if (!part.started && !part.finished && !startPart(part)) return 0;
    std::uint32_t passed = 0;
    while (atLineOfPart(part)) {
        // A line's length and more in view, as the reader keeps it, so that
        // which lines are passed does not hang on where a block ends.
        if (inView(part) < lookAhead && !atFileEnd(part, inView(part))) {
            if (!fillBlock(part, lookAhead)) break;
            continue;
        }
        // The lines in view passed one after another in locals: one of
        // another month in the writer's form costs a look at the masks of its
        // first 64 bytes and at its name.
        const char* block = part.block.get();
        std::size_t at = part.at;
        std::int64_t lines = 0;
        const std::size_t last = part.blockLength >= lookAhead ? part.blockLength - lookAhead : 0;
        const std::int64_t partEnd = part.to - part.blockStart;
        bool toRead = false;  // the run stopped at a line of the writer's form to be read
        if (part.blockLength >= lookAhead) {
            while (at <= last && static_cast<std::int64_t>(at) < partEnd) {
                const char* line = block + at;
                const std::uint64_t controls = controlBytes(line);
                if (controls == 0) break;  // a long line, for the look below
                const std::size_t length = static_cast<std::size_t>(std::countr_zero(controls));
                if (length < 6) break;
                const std::size_t next = withLineEnd(line, length, lookAhead);
                if (next == 0) break;
                if (!namesAnotherMonth(line, wanted, passed)) {
                    // A line of blanks is passed below, as the reader would.
                    toRead = line[0] != ' ';
                    break;
                }
                at += next;
                ++lines;
                // A Ctrl-Z where the line ended ends the log.
                if (block[at] == 26) {
                    part.endsLog = true;
                    break;
                }
            }
        }
        const bool moved = at != part.at;
        part.at = at;
        part.lines += lines;
        if (part.endsLog || toRead) break;
        // Where the run stopped otherwise, the line is looked at a byte at a
        // time; the run goes on past it when it is passed.
        if (!passOneLine(part, wanted, passed) && !moved) break;
    }
    return part.lines - before;
}

void failPart(LogPart& part, int error, std::string_view operation) {
    part.failedError = error;
    part.failedOperation = operation;
}

std::size_t firstFailedPart(const LogView& view) {
    for (std::size_t i = 0; i < view.parts.size(); ++i) {
        const LogPart& part = view.parts[i];
        if (partStopped(part)) return i;
        if (part.endsLog) break;
    }
    return view.parts.size();
}

std::size_t partsInLog(const LogView& view) {
    for (std::size_t i = 0; i < view.parts.size(); ++i) {
        const LogPart& part = view.parts[i];
        if (part.failedError == 207) runtimeError(207, part.failedOperation);
        if (part.failedError != 0)
            failFileOperation(part.failedError, part.failedOperation, view.name);
        if (part.readError != 0)
            failFileOperation(osErrorNumber(part.readError, view.name), "read", view.name);
        if (part.endsLog) return i + 1;
    }
    return view.parts.size();
}

void keepEntryCounts(const LogView& view, std::size_t counted, LogCounts& counts) {
    counts = LogCounts{};
    for (std::size_t i = 0; i < counted; ++i)
        if (!view.parts[i].finished) return;
    counts.known = true;
    counts.device = view.device;
    counts.inode = view.inode;
    counts.size = view.size;
    counts.changed = view.changed;
    counts.parts = view.parts.size();
    for (std::size_t i = 0; i < counted; ++i) counts.entries.push_back(view.parts[i].entries);
}

bool countsFitView(const LogView& view, const LogCounts& counts) {
    return counts.known && counts.device == view.device && counts.inode == view.inode &&
           counts.size == view.size && counts.changed == view.changed &&
           counts.parts == view.parts.size();
}

std::int64_t stoppedAtLine(const LogView& view, std::size_t index) {
    std::int64_t number = 0;
    for (std::size_t i = 0; i <= index; ++i) number += view.parts[i].lines;
    return number;
}

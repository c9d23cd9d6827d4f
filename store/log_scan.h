#pragma once
// The log read whole over several cores: the file is cut into many parts of
// whole lines, and threads take the parts one after another as they come
// free (forEachPart, store/parallel.h), each part read in large blocks.
// Results are taken back part by part in log order, so sums come out as a
// reading from the front gives them, and the first bad line is the one
// reported however the parts were read.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/log_file.h"
#include "store/quick_line.h"
#include "store/text_file.h"

// Blocks to read into, handed from part to part (store/log_scan.cpp).
struct BlockShelf;

// One part of the log: the lines that start from `from` up to `to` (byte
// offsets in the file), read front to back by one thread.
// Aligned to the cache line: each thread writes to its own part all the time.
struct alignas(64) LogPart {
    int fd = -1;
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t fileSize = 0;
    // The block read: bytes [blockStart, blockEnd) of the file at block.
    std::unique_ptr<char[]> block;
    std::size_t blockRoom = 0;
    BlockShelf* shelf = nullptr;  // the view's, where it has one
    std::int64_t blockStart = 0;
    std::size_t blockLength = 0;
    std::size_t at = 0;  // in block: the next line
    bool started = false;
    bool finished = false;
    RateWords words;
    // The month name, day and year of the last entry whose date was told,
    // packed (0 for none), and its month number: most lines are of the day
    // of the line before.
    std::uint64_t toldDay = 0;
    int toldMonth = 0;
    // What reading found:
    std::int64_t lines = 0;    // lines passed, blank ones too
    std::int64_t entries = 0;  // entries given
    // The line of the entry given last: its bytes, line end included (valid
    // until the next read), and its offset in the file.
    std::string_view entryLine;
    std::int64_t entryStart = 0;
    bool endsLog = false;  // a Ctrl-Z ended the log in this part
    // The first failure, which stops the reading: a bad line (106), a
    // charge beyond 32-bit cents (207, which names no file) or a failed read
    // (an errno, turned into the program's number at the end).
    int failedError = 0;
    std::string_view failedOperation;
    LogLineFault fault;  // what was wrong with a bad line
    int readError = 0;
};

// Notes a failure found by the part's reader at its current line.
void failPart(LogPart& part, int error, std::string_view operation);
// Whether the part's reading stopped at a failure (a bad line, a charge out
// of range, a failed read) rather than at its end.
inline bool partStopped(const LogPart& part) {
    return part.failedError != 0 || part.readError != 0;
}

struct LogView {
    std::string name;  // as the program named the log, for messages
    int fd = -1;
    unsigned threads = 1;  // the most to read its parts with (forEachPart)
    std::int64_t size = 0;
    // Which file this is: the same device, inode, size and change time.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changed = 0;
    std::vector<LogPart> parts;
    std::shared_ptr<BlockShelf> shelf;  // for a log of several parts
};

// Opens the log at path, which must exist (a failed open ends the program as
// openForReading does), and cuts it into parts for up to `cores` threads (0
// takes every core). partBytes sets the size of a part; a small log is one.
void openLogView(LogView& view, std::string_view path, unsigned cores = 0,
                 std::int64_t partBytes = 0);
// The same for the log open for reading in file, read from its start.
void openLogView(LogView& view, const TextFile& file, unsigned cores = 0,
                 std::int64_t partBytes = 0);
// The same for a pipe or FIFO the user named (a shell's <(cat copy)): read to
// its end, as cat reads it, into memory, whose parts are then read as a
// file's are; device and inode are the pipe's.
void openStreamLogView(LogView& view, std::string_view path, unsigned cores = 0,
                       std::int64_t partBytes = 0);
void closeLogView(LogView& view);
// Back to the start of every part, for a second pass over the same file.
void rewindLogView(LogView& view);

// The next entry of the part, passing over blank lines; false at the part's
// end, at a Ctrl-Z, at a bad line or a failed read (noted in the part).
bool readPartEntry(LogPart& part, LogEntry& entry);
// readPartEntry for the readers that take only an entry whose date can be
// told (store/entry_date.h), with its month number (1 to 12): a line whose
// date cannot be told stops the part as a damaged line does, its fault saying
// which field and why.
bool readDatedPartEntry(LogPart& part, LogEntry& entry, int& month);
// Passes over the part's next line unread when its bytes are line's (a line
// of another log, its line feed included, whose entry the caller read): true
// then, as if readPartEntry had read that entry. False, the part left as it
// was, when they differ or the part is not at such a line.
bool passSameLine(LogPart& part, std::string_view line);

// The calendar months whose entries a reader wants: bit m for month m (1 to
// 12). A billing month touches one or two.
struct WantedMonths {
    unsigned months = 0;
};
// For a reader of the entries of wanted months (check, the status line's
// month total): passes over the
// lines from the part's place on, unread, that name one of the twelve
// months but no wanted one in their fourth to sixth bytes, and the blank
// ones, when each ends in its LF or CR LF within a line's length (160 bytes)
// with no other byte below a blank before it; gives how many it passed. The
// line it stops at is the reader's: one of a wanted month (of any year), one
// that names no month, or one that cannot be told by its line end. A part not
// yet started is started here, so which lines are read hangs on the lines
// alone, not on where a part or a block begins. A damaged line passed so is
// not caught: the readers of the whole log catch it.
std::int64_t passLinesOfOtherMonths(LogPart& part, const WantedMonths& wanted);

// After the parts are read: how many of them count, up to the one whose
// Ctrl-Z ended the log. A bad line in them ends the program with error 106
// at its operation, and a failed read with its error, as the reader from the
// front would.
std::size_t partsInLog(const LogView& view);

// The entries in each part of a log read whole, and which file that was
// (same device, inode, size and change time) cut into how many parts: a
// reader that must know where each part's entries go in a table can then
// fill it in one pass, and checks the counts as it goes.
struct LogCounts {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t changed = 0;
    std::size_t parts = 0;
    std::vector<std::int64_t> entries;  // of the parts that count
};
// Keeps the entry counts of the first `counted` parts of view (partsInLog)
// when every one of them was read to its end; otherwise counts stay unknown.
void keepEntryCounts(const LogView& view, std::size_t counted, LogCounts& counts);
// The counts are of the very file of view, cut the same way.
bool countsFitView(const LogView& view, const LogCounts& counts);

// The first part, in log order, whose reading failed before the log ended;
// parts.size() when none did. partsInLog ends the program at it.
std::size_t firstFailedPart(const LogView& view);

// The 1-based number of the line at which part `index` stopped.
std::int64_t stoppedAtLine(const LogView& view, std::size_t index);

// What the part's reader keeps in view past a line's start.
inline constexpr std::size_t partLookAhead = 256;

// readDatedPartEntry, inlined where a reader takes every entry (report,
// export, check): the part's next line, when it is of the writer's form with
// the rates of the line before and the day of the entry before, whole in
// view, is taken here with no call; any other line goes through
// readDatedPartEntry, which takes it as it would have been taken here.
[[gnu::always_inline]] inline bool readDatedPartEntryHere(LogPart& part, LogEntry& entry,
                                                          int& month) {
    const std::size_t at = part.at;
    const std::int64_t start = part.blockStart + static_cast<std::int64_t>(at);
    if (part.started && !part.finished && !part.endsLog && !partStopped(part) &&
        at + partLookAhead <= part.blockLength && start < part.to && start < part.fileSize &&
        part.words.tailLength != 0 && entry.weekdayName.size() == 3 &&
        entry.monthName.size() == 3) {
        const char* line = part.block.get() + at;
        QuickLineForm form;
        if (quickLineForm(line, form)) {
            const char* tail = line + __builtin_ctzll(form.starts);
            const auto byte = [&](std::size_t i) {
                return static_cast<std::uint64_t>(static_cast<unsigned char>(line[i]));
            };
            // The month name, day and year packed as readDatedPartEntry packs them.
            const std::uint64_t day = byte(3) | byte(4) << 8 | byte(5) << 16 |
                                      std::uint64_t{form.values[2]} << 24 |
                                      std::uint64_t{form.values[3]} << 40 | std::uint64_t{1} << 63;
            if (static_cast<std::size_t>(form.next - tail) == part.words.tailLength &&
                sameTail(tail, part.words) && day == part.toldDay && form.values[0] <= 23 &&
                form.values[1] <= 59) {
                putQuickEntry(line, form, part.words.last[0].value, part.words.last[1].value,
                              entry);
                month = part.toldMonth;
                ++part.lines;
                ++part.entries;
                const std::size_t length = static_cast<std::size_t>(form.next - line);
                part.entryLine = std::string_view(line, length);
                part.entryStart = start;
                part.at = at + length;
                // A Ctrl-Z where the line ended ends the log.
                if (*form.next == 26) part.endsLog = true;
                return true;
            }
        }
    }
    return readDatedPartEntry(part, entry, month);
}

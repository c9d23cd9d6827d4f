#include "store/journal.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/os_errors.h"
#include "console/program_end.h"
#include "store/data_files.h"
#include "store/file_names.h"
#include "store/file_system.h"
#include "store/log_entries.h"
#include "store/log_file.h"
#include "store/parallel.h"
#include "store/system_calls.h"

namespace {

constexpr const char* hexDigits = "0123456789ABCDEF";

// A count of 1 to 18 digits: far beyond any journal, and never past 2^63.
bool readCount(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 18) return false;
    std::uint64_t read = 0;
    for (char c : text) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) return false;
        read = read * 10 + digit;
    }
    value = read;
    return true;
}

// The digits of a machine id, by byte: a lookup, not a search, a line.
constexpr auto hexTable = [] {
    std::array<bool, 256> table{};
    for (const char* c = hexDigits; *c != '\0'; ++c) table[static_cast<unsigned char>(*c)] = true;
    return table;
}();

// The number of an id, with no machine copied out: the journal's lines are
// read by it.
bool idSequence(std::string_view id, std::uint64_t& sequence) {
    if (id.size() < machineIdLength + 2 || id[machineIdLength] != ':') return false;
    if (!isMachineId(id.substr(0, machineIdLength))) return false;
    return readCount(id.substr(machineIdLength + 1), sequence) && sequence != 0;
}

// The words of a line parted by single blanks: the kind, then its fields.
std::string_view takeWord(std::string_view& rest) {
    const std::size_t blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return word;
}

// Words the reader has checked, so never longer than their room.
template <std::size_t capacity>
void keepWord(JournalWord<capacity>& word, std::string_view text) {
    std::memcpy(word.text.data(), text.data(), text.size());
    word.length = static_cast<std::uint8_t>(text.size());
}

bool fail(std::string& problem, const char* what) {
    problem = what;
    return false;
}

bool parseEntryLine(std::string_view rest, JournalLine& line, std::string& problem) {
    std::string_view id = takeWord(rest);
    if (!idSequence(id, line.sequence)) return fail(problem, "not an entry id in the id field");
    keepWord(line.id, id);
    if (rest.size() < 6) return fail(problem, "no entry after the id");
    // The rates repeat from line to line, as in the log.
    thread_local RateWords words;
    LogLineFault fault;
    if (!readCarefully(rest, line.entry, words, fault)) {
        problem = std::string(faultText(fault)) + " " + fault.field + " field";
        return false;
    }
    return true;
}

// An entry's line as the log's quick reader takes it, its words read ahead
// in the bytes that follow it up to end; false for any line it does not
// take whole, which the careful reader then reads.
bool quickEntryLine(std::string_view text, const char* next, const char* end, JournalLine& line) {
    if (text.size() < 4 || (text[0] != '+' && text[0] != '-') || text[1] != ' ') return false;
    const std::size_t blank = text.find(' ', 2);
    if (blank == std::string_view::npos) return false;
    std::uint64_t sequence = 0;
    if (!idSequence(text.substr(2, blank - 2), sequence)) return false;
    thread_local RateWords words;
    if (readQuickLine(text.data() + blank + 1, end, line.entry, words) != next) return false;
    line.kind = text[0] == '+' ? JournalKind::added : JournalKind::removed;
    keepWord(line.id, text.substr(2, blank - 2));
    line.sequence = sequence;
    return true;
}

// A journal's bytes: a long one's room is touched over the cores.
using JournalBytes = std::basic_string<char, std::char_traits<char>, RoomTouchedOverCores<char>>;

// The whole of a file from byte from up to upTo (the end when negative).
void readFrom(const std::string& path, std::int64_t from, std::int64_t upTo, JournalBytes& bytes,
              std::int64_t& size) {
    bytes.clear();
    size = 0;
    struct stat info;
    // A journal not yet there (not yet synced here) holds nothing.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return;
    int fd = openPlainFile(path, path, "readJournal");
    size = factsOf(fd, "readJournal", path, path).size;
    std::int64_t end = upTo >= 0 && upTo < size ? upTo : size;
    if (end > from) {
        bytes.resize(static_cast<std::size_t>(end - from));
        // A long journal is read a piece a thread; the pieces read are what
        // comes before the first piece cut short.
        constexpr std::size_t piece = 1 << 20;
        const std::size_t pieces =
            bytes.size() < 4 * piece ? 1 : (bytes.size() + piece - 1) / piece;
        const std::size_t length = pieces == 1 ? bytes.size() : piece;
        struct alignas(64) PieceRead {
            std::size_t done = 0;
            int error = 0;
        };
        std::vector<PieceRead> reads(pieces);
        forEachPart(pieces, usableCores(), [&](std::size_t index) {
            const std::size_t at = index * length;
            const std::size_t want = std::min(length, bytes.size() - at);
            PieceRead& read = reads[index];
            while (read.done < want) {
                const long got = readAt(fd, bytes.data() + at + read.done, want - read.done,
                                        from + static_cast<std::int64_t>(at + read.done));
                if (got < 0) {
                    read.error = errno;
                    return;
                }
                if (got == 0) return;  // cut short while read: the rest waits
                read.done += static_cast<std::size_t>(got);
            }
        });
        std::size_t done = 0;
        for (std::size_t index = 0; index < pieces; ++index) {
            if (reads[index].error != 0)
                failSystemCall(reads[index].error, "readJournal", path, path);
            done += reads[index].done;
            if (reads[index].done < std::min(length, bytes.size() - index * length)) break;
        }
        bytes.resize(done);
    }
    closeDescriptor(fd, path, path);
}

void flushFolder(const std::string& path) {
    std::string folder = directoryOf(path);
    int fd = sysOpen(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) failSystemCall(errno, "fsyncDirectory", path, folder);
    if (sysFsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        failSystemCall(saved, "fsyncDirectory", path, folder);
    }
    closeDescriptor(fd, path, folder);
}

}  // namespace

std::string makeMachineId() {
    unsigned char bytes[machineIdLength / 2] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failFileOperation(osErrorNumber(errno, ""), "makeMachineId", "getrandom");
        got += static_cast<std::size_t>(n);
    }
    std::string id;
    for (unsigned char byte : bytes) {
        id += hexDigits[byte >> 4];
        id += hexDigits[byte & 15];
    }
    return id;
}

bool isMachineId(std::string_view text) {
    if (text.size() != machineIdLength) return false;
    for (char c : text)
        if (!hexTable[static_cast<unsigned char>(c)]) return false;
    return true;
}

std::string journalFileName(std::string_view machine) {
    return std::string(machine) + journalExtension;
}

namespace {

// The machine of a name of a machine id and extension, in any letter case.
bool machineOfName(std::string_view fileName, const char* extension, std::string& machine) {
    if (fileName.size() != machineIdLength + 4) return false;
    if (::strncasecmp(fileName.data() + machineIdLength, extension, 4) != 0) return false;
    machine.clear();
    for (char c : fileName.substr(0, machineIdLength))
        machine += c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    return isMachineId(machine);
}

}  // namespace

bool journalMachineOf(std::string_view fileName, std::string& machine) {
    return machineOfName(fileName, journalExtension, machine);
}

bool journalReplacementMachineOf(std::string_view fileName, std::string& machine) {
    return machineOfName(fileName, journalTempExtension, machine);
}

std::string entryId(std::string_view machine, std::uint64_t sequence) {
    return std::string(machine) + ":" + std::to_string(sequence);
}

bool splitEntryId(std::string_view id, std::string& machine, std::uint64_t& sequence) {
    if (!idSequence(id, sequence)) return false;
    machine = id.substr(0, machineIdLength);
    return true;
}

bool idBefore(std::string_view a, std::string_view b) {
    std::string_view machineA = a.substr(0, machineIdLength);
    std::string_view machineB = b.substr(0, machineIdLength);
    if (machineA != machineB) return machineA < machineB;
    // The numbers: the shorter is the smaller, no number having a leading 0.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::string journalHeader(std::string_view machine, std::uint64_t generation,
                          std::int64_t compacted) {
    return "JOURNAL " + std::string(machine) + " " + std::to_string(generation) + " " +
           std::to_string(compacted) + "\r\n";
}

std::string addedLine(std::string_view id, const LogEntry& entry) {
    return "+ " + std::string(id) + " " + logLineText(entry);
}

std::string removedLine(std::string_view id, const LogEntry& entry) {
    return "- " + std::string(id) + " " + logLineText(entry);
}

std::string appliedLine(std::string_view machine, std::uint64_t generation, std::int64_t offset) {
    return "= " + std::string(machine) + " " + std::to_string(generation) + " " +
           std::to_string(offset) + "\r\n";
}

bool parseJournalLine(std::string_view text, JournalLine& line, std::string& problem) {
    std::string_view rest = text;
    std::string_view kind = takeWord(rest);
    std::uint64_t number = 0;
    if (kind == "+" || kind == "-") {
        line.kind = kind == "+" ? JournalKind::added : JournalKind::removed;
        return parseEntryLine(rest, line, problem);
    }
    if (kind == "=" || kind == "JOURNAL") {
        line.kind = kind == "=" ? JournalKind::applied : JournalKind::header;
        std::string_view machine = takeWord(rest);
        if (!isMachineId(machine)) return fail(problem, "not a machine id in the machine field");
        keepWord(line.machine, machine);
        if (!readCount(takeWord(rest), line.generation) || line.generation == 0)
            return fail(problem, "not a number in the generation field");
        if (!readCount(takeWord(rest), number) || !rest.empty())
            return fail(problem, kind == "=" ? "not a number in the offset field"
                                             : "not a number in the compacted field");
        line.number = static_cast<std::int64_t>(number);
        return true;
    }
    return fail(problem, "not a journal line");
}

namespace {

// A stretch of whole lines of a journal, read by one thread.
struct alignas(64) JournalChunk {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t first = 0;  // the index of its first line among the reading's
    std::size_t lines = 0;
    bool failed = false;
    std::size_t failedAt = 0;  // the index, in the chunk, of the line refused
    std::string problem;
};

// Reads the chunk's lines into their places in lines.
void readChunk(const JournalBytes& bytes, std::int64_t offset, bool startsJournal,
               JournalChunk& chunk, decltype(JournalReading::lines)& lines) {
    std::string problem;
    std::size_t index = 0;
    for (std::size_t at = chunk.from; at < chunk.to; ++index) {
        const std::size_t feed = bytes.find('\n', at);
        std::string_view text(bytes.data() + at, feed - at);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        JournalLine& line = lines[chunk.first + index];
        line.start = offset + static_cast<std::int64_t>(at);
        const bool read =
            quickEntryLine(text, bytes.data() + feed + 1, bytes.data() + bytes.size(), line) ||
            parseJournalLine(text, line, problem);
        // The header is the first line and only there.
        const bool first = startsJournal && at == 0;
        if (!read || (line.kind == JournalKind::header) != first) {
            chunk.failed = true;
            chunk.failedAt = index;
            chunk.problem = !read   ? problem
                            : first ? "not a journal's first line"
                                    : "a second header";
            return;
        }
        at = feed + 1;
    }
}

}  // namespace

void readJournal(const std::string& path, std::int64_t from, std::int64_t linesBefore,
                 std::int64_t upTo, JournalReading& reading) {
    reading = JournalReading{};
    reading.end = from;
    reading.lineCount = linesBefore;
    JournalBytes bytes;
    readFrom(path, from, upTo, bytes, reading.size);
    const std::size_t lastFeed = bytes.rfind('\n');
    const std::size_t whole = lastFeed == std::string::npos ? 0 : lastFeed + 1;
    reading.cutShort = whole < bytes.size();
    // Stretches of whole lines, a quarter of a megabyte or more each, whose
    // lines are counted first so that each is read into its place.
    constexpr std::size_t stretch = 1 << 18;
    const std::size_t count = std::min<std::size_t>(whole / stretch + 1, 4 * usableCores());
    std::vector<JournalChunk> chunks(count);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        chunks[i].from = at;
        std::size_t to = i + 1 == count ? whole : whole / count * (i + 1);
        if (to < at) to = at;
        if (to < whole && to > 0) to = bytes.find('\n', to - 1) + 1;
        chunks[i].to = to;
        at = to;
    }
    forEachPart(chunks.size(), usableCores(), [&](std::size_t index) {
        JournalChunk& chunk = chunks[index];
        // memchr's stride, not a byte at a time: a line is dozens of bytes.
        const char* next = bytes.data() + chunk.from;
        const char* const end = bytes.data() + chunk.to;
        while (const void* feed = std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
            ++chunk.lines;
            next = static_cast<const char*>(feed) + 1;
        }
    });
    std::size_t total = 0;
    for (JournalChunk& chunk : chunks) {
        chunk.first = total;
        total += chunk.lines;
    }
    reading.lines.resize(total);
    forEachPart(chunks.size(), usableCores(), [&](std::size_t index) {
        readChunk(bytes, from, from == 0 && linesBefore == 0, chunks[index], reading.lines);
    });
    // The first line refused, in the journal's order, is the one named.
    for (const JournalChunk& chunk : chunks)
        if (chunk.failed)
            endAtDamagedJournal(
                path, linesBefore + static_cast<std::int64_t>(chunk.first + chunk.failedAt) + 1,
                chunk.problem);
    reading.lineCount = linesBefore + static_cast<std::int64_t>(total);
    reading.end = from + static_cast<std::int64_t>(whole);
}

bool readJournalHeader(const std::string& path, JournalLine& header) {
    JournalBytes bytes;
    std::int64_t size = 0;
    // The header is short: a few dozen bytes hold it.
    readFrom(path, 0, 128, bytes, size);
    const std::size_t feed = bytes.find('\n');
    if (feed == std::string::npos) {
        if (bytes.size() == 128) endAtDamagedJournal(path, 1, "not a journal's first line");
        return false;
    }
    std::string_view text(bytes.data(), feed);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::string problem;
    if (!parseJournalLine(text, header, problem)) endAtDamagedJournal(path, 1, problem);
    if (header.kind != JournalKind::header)
        endAtDamagedJournal(path, 1, "not a journal's first line");
    return true;
}

void countJournal(const std::string& path, std::int64_t from, JournalCounts& counts) {
    counts = JournalCounts{};
    JournalBytes bytes;
    std::int64_t size = 0;
    readFrom(path, from, -1, bytes, size);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t feed = bytes.find('\n', at);
        if (feed == std::string::npos) {
            counts.cutShort = true;
            break;
        }
        ++counts.lines;
        if (bytes[at] == '+') ++counts.added;
        if (bytes[at] == '-') ++counts.removed;
        at = feed + 1;
    }
}

void endAtDamagedJournal(std::string_view path, std::int64_t line, std::string_view problem) {
    std::fprintf(stderr, "marlek: %.*s line %lld: %.*s\n", static_cast<int>(path.size()),
                 path.data(), static_cast<long long>(line), static_cast<int>(problem.size()),
                 problem.data());
    endProgram(106);
}

void appendToJournal(const std::string& path, std::string_view header, std::string_view lines) {
    setAsideFileSizeSignal();
    holdSignals();
    bool created = false;
    int fd = sysOpen(path, O_WRONLY | O_APPEND);
    if (fd < 0 && errno == ENOENT) {
        fd = sysOpen(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        created = fd >= 0;
    }
    if (fd < 0) failSystemCall(errno, "appendJournal", path, path);
    struct stat info;
    if (sysFstat(fd, info) != 0) failSystemCall(errno, "appendJournal", path, path);
    if (!S_ISREG(info.st_mode)) failFileOperation(5, "appendJournal", path);
    // The whole change in one write: a journal holds it whole or not at all.
    std::string bytes;
    if (created || info.st_size == 0) bytes = header;
    bytes += lines;
    writeBytes(fd, bytes, path, path);
    if (sysFsync(fd) != 0) failSystemCall(errno, "fsync", path, path);
    closeDescriptor(fd, path, path);
    if (created) flushFolder(path);
    releaseSignals();
}

void cutJournal(const std::string& path, std::int64_t length) {
    int fd = sysOpen(path, O_WRONLY);
    if (fd < 0) failSystemCall(errno, "cutJournal", path, path);
    cutToLength(fd, length, path, path);
    if (sysFsync(fd) != 0) failSystemCall(errno, "fsync", path, path);
    closeDescriptor(fd, path, path);
}

#include "store/log_insert.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "store/calendar.h"
#include "store/charges.h"
#include "store/file_system.h"
#include "store/log_pieces.h"
#include "store/log_scan.h"
#include "store/parallel.h"
#include "store/text_file.h"

namespace {

// The old log's bytes are copied in pieces of copyPieceBytes, each by
// whichever thread is free. A part's pieces and the new log's are
// LogPieces (store/log_pieces.h): the text of a piece of rewritten lines is
// the part's that made it, the new line's the text after the last part's.
constexpr std::int64_t copyPiece = copyPieceBytes;

// A line of the new entry's month and year: what it adds to the total.
struct MonthLine {
    std::uint16_t hours = 0;
    std::uint16_t minutes = 0;
    Real rate = 0;
};

// A line read before the part met a month name it knows: its key waits for
// the month the lines before the part leave.
struct WaitingLine {
    std::uint16_t year = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::int64_t start = 0;
};

// What a copying thread met: the errno of a failed read or write, 0 for none.
struct alignas(64) CopyTrouble {
    int readError = 0;
    int writeError = 0;
};

bool troubled(const CopyTrouble& trouble) {
    return trouble.readError != 0 || trouble.writeError != 0;
}

// Ends the program at a copying thread's trouble, if it met one.
void endAtTrouble(const CopyTrouble& trouble, const LogView& view, const TextFile& sorted) {
    if (trouble.readError != 0) failSystemCall(trouble.readError, "read", view.name, view.name);
    if (trouble.writeError != 0)
        failSystemCall(trouble.writeError, "write", sorted.name, sorted.path);
}

struct InsertPart {
    std::vector<LogPiece> runs;
    // The lines not in the writer's form, one after the other as the writer
    // writes them: memory in proportion to what must be written anew.
    std::string text;
    std::vector<MonthLine> monthLines;
    std::vector<WaitingLine> waiting;
    std::int64_t firstLater = -1;  // where the first line later than the new entry starts
    int lastMonth = 0;             // the month the part's lines leave for the next, 0 for none
    std::int64_t placedTo = 0;  // the part's runs of old bytes ending by here were written at once
    CopyTrouble trouble;        // of writing the part's runs to their places at once
};

// The insertion's shared state while the parts are read.
struct InsertReading {
    const LogEntry* newEntry = nullptr;
    Real newKey = 0;
    // In the synced order, the new line's text: lines of its minute with a
    // greater one are later.
    const std::string* newText = nullptr;
    int logFd = -1;
    int sortedFd = -1;
    // The start of the earliest later line any part has met: runs past it
    // move when the new line goes in, so they are not written at once.
    std::atomic<std::int64_t> laterLine{INT64_MAX};
};

// Copies the run's old bytes to their place, a piece at a time, stopping at
// the first trouble.
bool copyRun(const LogPiece& run, int from, int to, std::string& buffer, CopyTrouble& trouble) {
    const int read = copyOldBytes(
        from, run.from, run.to, buffer, [&](std::string_view bytes, std::int64_t offset) {
            const std::int64_t at = run.at + (offset - run.from);
            for (std::size_t put = 0; put < bytes.size();) {
                const long wrote = writeAt(to, bytes.data() + put, bytes.size() - put,
                                           at + static_cast<std::int64_t>(put));
                if (wrote <= 0) {
                    trouble.writeError = wrote < 0 ? errno : ENOSPC;
                    return false;
                }
                put += static_cast<std::size_t>(wrote);
            }
            return true;
        });
    // A log cut short behind us is an I/O error.
    if (read != 0) trouble.readError = read == cutShort ? EIO : read;
    return !troubled(trouble);
}

void noteLaterLine(std::atomic<std::int64_t>& laterLine, std::int64_t start) {
    std::int64_t seen = laterLine.load(std::memory_order_relaxed);
    while (start < seen &&
           !laterLine.compare_exchange_weak(seen, start, std::memory_order_relaxed)) {
    }
}

bool laterThanNew(const InsertReading& reading, Real key, const LogEntry& line) {
    if (key != reading.newKey) return key > reading.newKey;
    return reading.newText != nullptr && logLineText(line) > *reading.newText;
}

void readPart(LogPart& part, InsertPart& found, int partIndex, InsertReading& reading) {
    const LogEntry& newEntry = *reading.newEntry;
    LogEntry line;
    int month = 0;
    while (readPartEntry(part, line)) {
        const std::int64_t start = part.entryStart;
        const std::int64_t end = start + static_cast<std::int64_t>(part.entryLine.size());
        // A line where the new one may go starts a run of its own.
        bool mayInsert = false;
        if (line.year == newEntry.year && sameMonthName(line.monthName, newEntry.monthName))
            found.monthLines.push_back(
                {line.hoursOnLine, line.minutesOnLine, line.hourlyRate + line.surchargeRate});
        if (found.firstLater < 0) {
            // A line with an unknown month name is dated in the month of the
            // line before it.
            if (int lineMonth = monthNumber(line.monthName); lineMonth != 0) month = lineMonth;
            if (month == 0) {
                found.waiting.push_back({line.year, line.day, line.hour, line.minute, start});
                mayInsert = true;
            } else if (laterThanNew(reading, computeChronoKey(line.year, month, line.day,
                                                              line.hour, line.minute),
                                    line)) {
                found.firstLater = start;
                noteLaterLine(reading.laterLine, start);
                mayInsert = true;
            }
        }
        if (inWritersForm(part.entryLine, line, part.words)) {
            addPiece(found.runs, {start, start, end, -1}, !mayInsert);
        } else {
            const auto textFrom = static_cast<std::int64_t>(found.text.size());
            found.text += logLineText(line);
            const auto textTo = static_cast<std::int64_t>(found.text.size());
            addPiece(found.runs, {start, textFrom, textTo, partIndex}, !mayInsert);
        }
    }
    found.lastMonth = month;
    // Most recordings keep every old line where it stands, the new one going
    // at the end: the part's runs are written to their places in the new
    // log at once, while other parts are still being read. writeRuns writes
    // over what moved. Runs past a later line already met move, and wait
    // (a recording before the first line of a 61 MB log wrote 122 MB).
    if (partStopped(part)) return;
    std::string buffer;
    for (const LogPiece& run : found.runs) {
        if (run.text >= 0) continue;
        if (run.to > reading.laterLine.load(std::memory_order_relaxed)) break;
        if (!copyRun(run, reading.logFd, reading.sortedFd, buffer, found.trouble)) return;
        found.placedTo = run.to;
    }
}

// Old bytes [from, to), written at once (placed) or not.
void addCopy(LogPieces& log, std::int64_t from, std::int64_t to, bool copiedAtOnce) {
    if (to <= from) return;
    keepOldBytes(log, from, to, copiedAtOnce && log.length == from);
}

// Copies the pieces of old bytes to their new places over several cores; a
// thread stops at its first trouble.
void copyJobs(const std::vector<LogPiece>& jobs, const LogView& view, const TextFile& sorted) {
    // Each thread notes its trouble in its own record, by its number, and
    // copies through a buffer of its own.
    std::vector<CopyTrouble> troubles(view.threads);
    std::vector<std::string> buffers(view.threads);
    forEachPart(jobs.size(), view.threads, [&](std::size_t i, std::size_t thread) {
        copyRun(jobs[i], view.fd, sorted.fd, buffers[thread], troubles[thread]);
        return !troubled(troubles[thread]);
    });
    for (const CopyTrouble& trouble : troubles) endAtTrouble(trouble, view, sorted);
}

// The new log's last run, written last with a plain write at its place.
void writeLastRun(const LogPiece& last, const std::vector<std::string>& texts, const LogView& view,
                  TextFile& sorted) {
    // Bytes written at once past the new log's place for its last bytes
    // (lines after a Ctrl-Z, blank lines left out) go.
    cutToLength(sorted.fd, last.at, sorted.name, sorted.path);
    moveToOffset(sorted.fd, last.at, sorted.name, sorted.path);
    if (last.text >= 0) {
        writeBytes(sorted.fd, textOf(texts, last), sorted.name, sorted.path);
        return;
    }
    std::string room;
    endAtCopyRead(copyOldBytes(view.fd, last.from, last.to, room,
                               [&](std::string_view bytes, std::int64_t) {
                                   writeBytes(sorted.fd, bytes, sorted.name, sorted.path);
                                   return true;
                               }),
                  view.name);
}

// Writes the new log's runs to sorted, the old log's bytes over several
// cores, and leaves sorted at the end of them. The last bytes go last, and
// with a plain write, so that a disk that fills up fails a recording
// wherever the new line goes.
void writeRuns(LogPieces& log, const LogView& view, TextFile& sorted) {
    LogPiece last = log.pieces.back();
    log.pieces.pop_back();
    if (last.to - last.from > copyPiece) {
        log.pieces.push_back({last.at, last.from, last.to - copyPiece, last.text, last.placed});
        last.at += last.to - copyPiece - last.from;
        last.from = last.to - copyPiece;
    }
    std::vector<LogPiece> jobs;
    for (const LogPiece& run : log.pieces) {
        if (run.text >= 0) {
            writeBytesAt(sorted.fd, textOf(log.texts, run), run.at, sorted.name, sorted.path);
        } else if (!run.placed) {
            for (std::int64_t from = run.from; from < run.to; from += copyPiece)
                jobs.push_back({run.at + (from - run.from), from,
                                from + copyPiece < run.to ? from + copyPiece : run.to});
        }
    }
    copyJobs(jobs, view, sorted);
    writeLastRun(last, log.texts, view, sorted);
}

// Reads every part of the log over several cores into read, writing the
// runs of old bytes that stay where they stand to sorted at once.
void readInsertParts(LogView& view, std::vector<InsertPart>& read, const TextFile& sorted,
                     const LogEntry& newEntry, Real newKey, const std::string* newText) {
    read.resize(view.parts.size());
    InsertReading reading;
    reading.newEntry = &newEntry;
    reading.newKey = newKey;
    reading.newText = newText;
    reading.logFd = view.fd;
    reading.sortedFd = sorted.fd;
    forEachPart(view.parts.size(), view.threads, [&](std::size_t index) {
        readPart(view.parts[index], read[index], static_cast<int>(index), reading);
    });
}

// The total, in log order up to the first bad line: each line of the month
// adds its two products one after the other, rounded after every line (the
// other lines leave a total of whole cents as it is).
void addMonthLines(const LogView& view, const std::vector<InsertPart>& read, Real& monthTotal) {
    const std::size_t failed = firstFailedPart(view);
    for (std::size_t i = 0; i < read.size() && i <= failed; ++i) {
        for (const MonthLine& line : read[i].monthLines) {
            monthTotal = monthTotal + line.hours * line.rate;
            monthTotal = monthTotal + (line.minutes / Real{60}) * line.rate;
            monthTotal = roundToCents(monthTotal);
        }
        if (view.parts[i].endsLog) break;
    }
}

// Where the new line goes, before the first later line of the first
// `parts` parts: the offset of that line in the old log, or -1 at the end.
std::int64_t insertionPoint(const std::vector<InsertPart>& read, std::size_t parts, int newMonth,
                            Real newKey) {
    int month = newMonth;
    for (std::size_t i = 0; i < parts; ++i) {
        for (const WaitingLine& line : read[i].waiting)
            if (computeChronoKey(line.year, month, line.day, line.hour, line.minute) > newKey)
                return line.start;
        if (read[i].firstLater >= 0) return read[i].firstLater;
        if (read[i].lastMonth != 0) month = read[i].lastMonth;
    }
    return -1;
}

// The new log's runs in order, each at its place, the new line at insertAt:
// where a line starts, inside a run of old bytes or where a run starts.
// texts gets each part's rewritten lines, and the new line after them.
void layOutNewLog(std::vector<InsertPart>& read, std::size_t parts, std::int64_t insertAt,
                  const LogEntry& newEntry, LogPieces& newLog) {
    std::vector<std::string>& texts = newLog.texts;
    texts.assign(parts + 1, std::string());
    texts[parts] = logLineText(newEntry);
    const auto newLine = static_cast<std::int64_t>(texts[parts].size());
    bool inserted = false;
    for (std::size_t i = 0; i < parts; ++i) {
        for (const LogPiece& run : read[i].runs) {
            const bool copy = run.text < 0;
            std::int64_t from = run.from;
            if (!inserted && insertAt >= 0 && insertAt < (copy ? run.to : run.at + 1)) {
                if (copy) addCopy(newLog, run.from, insertAt, insertAt <= read[i].placedTo);
                addTextBytes(newLog, static_cast<int>(parts), 0, newLine, false);
                inserted = true;
                if (copy) from = insertAt;
            }
            if (copy)
                addCopy(newLog, from, run.to, run.to <= read[i].placedTo);
            else
                addTextBytes(newLog, run.text, run.from, run.to, false);
        }
        texts[i] = std::move(read[i].text);
    }
    if (!inserted) addTextBytes(newLog, static_cast<int>(parts), 0, newLine, false);
}

}  // namespace

void insertIntoLog(TextFile& log, TextFile& sorted, const LogEntry& newEntry, Real& monthTotal,
                   std::int64_t partBytes, bool syncedOrder) {
    LogView view;
    openLogView(view, log, 0, partBytes);

    const int newMonth = monthNumber(newEntry.monthName);
    const Real newKey =
        computeChronoKey(newEntry.year, newMonth, newEntry.day, newEntry.hour, newEntry.minute);
    monthTotal = roundToCents(entryCharge(newEntry));

    std::vector<InsertPart> read;
    const std::string newText = syncedOrder ? logLineText(newEntry) : std::string();
    readInsertParts(view, read, sorted, newEntry, newKey, syncedOrder ? &newText : nullptr);
    // A charge beyond 32-bit cents ends the program in partsInLog, after
    // the total and before a later bad line.
    addMonthLines(view, read, monthTotal);
    const std::size_t parts = partsInLog(view);
    for (std::size_t i = 0; i < parts; ++i) endAtTrouble(read[i].trouble, view, sorted);

    LogPieces newLog;
    layOutNewLog(read, parts, insertionPoint(read, parts, newMonth, newKey), newEntry, newLog);
    writeRuns(newLog, view, sorted);
    closeLogView(view);
    closeFile(log);
}

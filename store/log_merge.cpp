#include "store/log_merge.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "store/calendar.h"
#include "store/charges.h"
#include "store/file_system.h"
#include "store/log_scan.h"
#include "store/parallel.h"
#include "store/text_file.h"

namespace {

// The old log's bytes are copied in pieces of this size, each by whichever
// thread is free.
constexpr std::int64_t copyPiece = 1 << 20;

// Bytes [from, to) of a source put at `at`: of the old log (source -1), or of
// a text of rewritten lines (the index of the part that made it; the new
// line is the text after the last part's). In a part's runs `at` is where
// the bytes stood in the old log; in the new log's runs, where they go.
// placed: already written at `at`, while the log was read.
struct Run {
    std::int64_t at = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    int source = -1;
    bool placed = false;
};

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

struct MergePart {
    std::vector<Run> runs;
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

// The merge's shared state while the parts are read.
struct MergeReading {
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

void copyRun(const Run& run, int from, int to, std::string& buffer, CopyTrouble& trouble) {
    buffer.resize(static_cast<std::size_t>(copyPiece));
    std::int64_t done = 0;
    const std::int64_t length = run.to - run.from;
    while (done < length) {
        const long got =
            readAt(from, buffer.data(), static_cast<std::size_t>(length - done), run.from + done);
        if (got <= 0) {
            trouble.readError = got < 0 ? errno : EIO;  // the log was cut short behind us
            return;
        }
        for (long put = 0; put < got;) {
            const long wrote = writeAt(to, buffer.data() + put, static_cast<std::size_t>(got - put),
                                       run.at + done + put);
            if (wrote <= 0) {
                trouble.writeError = wrote < 0 ? errno : ENOSPC;
                return;
            }
            put += wrote;
        }
        done += got;
    }
}

// Copies the run in pieces of copyPiece, stopping at the first trouble.
bool copyRunInPieces(const Run& run, int from, int to, std::string& buffer, CopyTrouble& trouble) {
    for (std::int64_t start = run.from; start < run.to; start += copyPiece) {
        const std::int64_t end = start + copyPiece < run.to ? start + copyPiece : run.to;
        copyRun({run.at + (start - run.from), start, end}, from, to, buffer, trouble);
        if (troubled(trouble)) return false;
    }
    return true;
}

void noteLaterLine(std::atomic<std::int64_t>& laterLine, std::int64_t start) {
    std::int64_t seen = laterLine.load(std::memory_order_relaxed);
    while (start < seen &&
           !laterLine.compare_exchange_weak(seen, start, std::memory_order_relaxed)) {
    }
}

bool laterThanNew(const MergeReading& reading, Real key, const LogEntry& line) {
    if (key != reading.newKey) return key > reading.newKey;
    return reading.newText != nullptr && logLineText(line) > *reading.newText;
}

void readPart(LogPart& part, MergePart& merge, int partIndex, MergeReading& reading) {
    const LogEntry& newEntry = *reading.newEntry;
    LogEntry line;
    int month = 0;
    while (readPartEntry(part, line)) {
        const std::int64_t start = part.entryStart;
        const std::int64_t end = start + static_cast<std::int64_t>(part.entryLine.size());
        // A line where the new one may go starts a run of its own.
        bool mayInsert = false;
        if (line.year == newEntry.year && sameMonthName(line.monthName, newEntry.monthName))
            merge.monthLines.push_back(
                {line.hoursOnLine, line.minutesOnLine, line.hourlyRate + line.surchargeRate});
        if (merge.firstLater < 0) {
            // A line with an unknown month name is dated in the month of the
            // line before it.
            if (int lineMonth = monthNumber(line.monthName); lineMonth != 0) month = lineMonth;
            if (month == 0) {
                merge.waiting.push_back({line.year, line.day, line.hour, line.minute, start});
                mayInsert = true;
            } else if (laterThanNew(reading, computeChronoKey(line.year, month, line.day,
                                                              line.hour, line.minute),
                                    line)) {
                merge.firstLater = start;
                noteLaterLine(reading.laterLine, start);
                mayInsert = true;
            }
        }
        Run* last = merge.runs.empty() ? nullptr : &merge.runs.back();
        if (inWritersForm(part.entryLine, line)) {
            if (last && last->source < 0 && last->to == start && !mayInsert)
                last->to = end;
            else
                merge.runs.push_back({start, start, end, -1});
        } else {
            const auto textFrom = static_cast<std::int64_t>(merge.text.size());
            merge.text += logLineText(line);
            const auto textTo = static_cast<std::int64_t>(merge.text.size());
            if (last && last->source >= 0 && last->to == textFrom && !mayInsert)
                last->to = textTo;
            else
                merge.runs.push_back({start, textFrom, textTo, partIndex});
        }
    }
    merge.lastMonth = month;
    // Most recordings keep every old line where it stands, the new one going
    // at the end: the part's runs are written to their places in the new
    // log at once, while other parts are still being read. writeRuns writes
    // over what moved. Runs past a later line already met move, and wait
    // (a recording before the first line of a 61 MB log wrote 122 MB).
    if (partStopped(part)) return;
    std::string buffer;
    for (const Run& run : merge.runs) {
        if (run.source >= 0) continue;
        if (run.to > reading.laterLine.load(std::memory_order_relaxed)) break;
        if (!copyRunInPieces(run, reading.logFd, reading.sortedFd, buffer, merge.trouble)) return;
        merge.placedTo = run.to;
    }
}

// The new log as it is put together: its runs in order, and its length.
struct NewLog {
    std::vector<Run> runs;
    std::int64_t length = 0;
};

// Old bytes [from, to), written at once (placed) or not.
void addCopy(NewLog& log, std::int64_t from, std::int64_t to, bool copiedAtOnce) {
    if (to <= from) return;
    const bool placed = copiedAtOnce && log.length == from;
    if (!log.runs.empty()) {
        Run& last = log.runs.back();
        if (last.source < 0 && last.to == from && last.placed == placed) {
            last.to = to;
            log.length += to - from;
            return;
        }
    }
    log.runs.push_back({log.length, from, to, -1, placed});
    log.length += to - from;
}

void addText(NewLog& log, int source, std::int64_t from, std::int64_t to) {
    log.runs.push_back({log.length, from, to, source});
    log.length += to - from;
}

// The bytes of a run of rewritten lines, in the text that holds them.
std::string_view textOf(const std::vector<std::string>& texts, const Run& run) {
    return std::string_view(texts[static_cast<std::size_t>(run.source)])
        .substr(static_cast<std::size_t>(run.from), static_cast<std::size_t>(run.to - run.from));
}

// Copies the pieces of old bytes to their new places over several cores; a
// thread stops at its first trouble.
void copyOldBytes(const std::vector<Run>& jobs, const LogView& view, const TextFile& sorted) {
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
void writeLastRun(const Run& last, const std::vector<std::string>& texts, const LogView& view,
                  TextFile& sorted) {
    // Bytes written at once past the new log's place for its last bytes
    // (lines after a Ctrl-Z, blank lines left out) go.
    cutToLength(sorted.fd, last.at, sorted.name, sorted.path);
    moveToOffset(sorted.fd, last.at, sorted.name, sorted.path);
    if (last.source >= 0) {
        writeBytes(sorted.fd, textOf(texts, last), sorted.name, sorted.path);
        return;
    }
    std::string bytes(static_cast<std::size_t>(last.to - last.from), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const long read = readAt(view.fd, bytes.data() + got, bytes.size() - got,
                                 last.from + static_cast<std::int64_t>(got));
        if (read < 0) failSystemCall(errno, "read", view.name, view.name);
        if (read == 0) failFileOperation(100, "read", view.name);  // cut short behind us
        got += static_cast<std::size_t>(read);
    }
    writeBytes(sorted.fd, bytes, sorted.name, sorted.path);
}

// Writes the new log's runs to sorted, the old log's bytes over several
// cores, and leaves sorted at the end of them. The last bytes go last, and
// with a plain write, so that a disk that fills up fails a recording
// wherever the new line goes.
void writeRuns(NewLog& log, const std::vector<std::string>& texts, const LogView& view,
               TextFile& sorted) {
    Run last = log.runs.back();
    log.runs.pop_back();
    if (last.to - last.from > copyPiece) {
        log.runs.push_back({last.at, last.from, last.to - copyPiece, last.source, last.placed});
        last.at += last.to - copyPiece - last.from;
        last.from = last.to - copyPiece;
    }
    std::vector<Run> jobs;
    for (const Run& run : log.runs) {
        if (run.source >= 0) {
            writeBytesAt(sorted.fd, textOf(texts, run), run.at, sorted.name, sorted.path);
        } else if (!run.placed) {
            for (std::int64_t from = run.from; from < run.to; from += copyPiece)
                jobs.push_back({run.at + (from - run.from), from,
                                from + copyPiece < run.to ? from + copyPiece : run.to});
        }
    }
    copyOldBytes(jobs, view, sorted);
    writeLastRun(last, texts, view, sorted);
}

// Reads every part of the log over several cores into merges, writing the
// runs of old bytes that stay where they stand to sorted at once.
void readMergeParts(LogView& view, std::vector<MergePart>& merges, const TextFile& sorted,
                    const LogEntry& newEntry, Real newKey, const std::string* newText) {
    merges.resize(view.parts.size());
    MergeReading reading;
    reading.newEntry = &newEntry;
    reading.newKey = newKey;
    reading.newText = newText;
    reading.logFd = view.fd;
    reading.sortedFd = sorted.fd;
    forEachPart(view.parts.size(), view.threads, [&](std::size_t index) {
        readPart(view.parts[index], merges[index], static_cast<int>(index), reading);
    });
}

// The total, in log order up to the first bad line: each line of the month
// adds its two products one after the other, rounded after every line (the
// other lines leave a total of whole cents as it is).
void addMonthLines(const LogView& view, const std::vector<MergePart>& merges, Real& monthTotal) {
    const std::size_t failed = firstFailedPart(view);
    for (std::size_t i = 0; i < merges.size() && i <= failed; ++i) {
        for (const MonthLine& line : merges[i].monthLines) {
            monthTotal = monthTotal + line.hours * line.rate;
            monthTotal = monthTotal + (line.minutes / Real{60}) * line.rate;
            monthTotal = roundToCents(monthTotal);
        }
        if (view.parts[i].endsLog) break;
    }
}

// Where the new line goes, before the first later line of the first
// `parts` parts: the offset of that line in the old log, or -1 at the end.
std::int64_t insertionPoint(const std::vector<MergePart>& merges, std::size_t parts, int newMonth,
                            Real newKey) {
    int month = newMonth;
    for (std::size_t i = 0; i < parts; ++i) {
        for (const WaitingLine& line : merges[i].waiting)
            if (computeChronoKey(line.year, month, line.day, line.hour, line.minute) > newKey)
                return line.start;
        if (merges[i].firstLater >= 0) return merges[i].firstLater;
        if (merges[i].lastMonth != 0) month = merges[i].lastMonth;
    }
    return -1;
}

// The new log's runs in order, each at its place, the new line at insertAt:
// where a line starts, inside a run of old bytes or where a run starts.
// texts gets each part's rewritten lines, and the new line after them.
void layOutNewLog(std::vector<MergePart>& merges, std::size_t parts, std::int64_t insertAt,
                  const LogEntry& newEntry, NewLog& newLog, std::vector<std::string>& texts) {
    texts.assign(parts + 1, std::string());
    texts[parts] = logLineText(newEntry);
    const auto newLine = static_cast<std::int64_t>(texts[parts].size());
    bool inserted = false;
    for (std::size_t i = 0; i < parts; ++i) {
        for (const Run& run : merges[i].runs) {
            const bool copy = run.source < 0;
            std::int64_t from = run.from;
            if (!inserted && insertAt >= 0 && insertAt < (copy ? run.to : run.at + 1)) {
                if (copy) addCopy(newLog, run.from, insertAt, insertAt <= merges[i].placedTo);
                addText(newLog, static_cast<int>(parts), 0, newLine);
                inserted = true;
                if (copy) from = insertAt;
            }
            if (copy)
                addCopy(newLog, from, run.to, run.to <= merges[i].placedTo);
            else
                addText(newLog, run.source, run.from, run.to);
        }
        texts[i] = std::move(merges[i].text);
    }
    if (!inserted) addText(newLog, static_cast<int>(parts), 0, newLine);
}

}  // namespace

void mergeIntoLog(TextFile& log, TextFile& sorted, const LogEntry& newEntry, Real& monthTotal,
                  std::int64_t partBytes, bool syncedOrder) {
    LogView view;
    openLogView(view, log, 0, partBytes);

    const int newMonth = monthNumber(newEntry.monthName);
    const Real newKey =
        computeChronoKey(newEntry.year, newMonth, newEntry.day, newEntry.hour, newEntry.minute);
    monthTotal = roundToCents(entryCharge(newEntry));

    std::vector<MergePart> merges;
    const std::string newText = syncedOrder ? logLineText(newEntry) : std::string();
    readMergeParts(view, merges, sorted, newEntry, newKey, syncedOrder ? &newText : nullptr);
    // A charge beyond 32-bit cents ends the program in partsInLog, after
    // the total and before a later bad line.
    addMonthLines(view, merges, monthTotal);
    const std::size_t parts = partsInLog(view);
    for (std::size_t i = 0; i < parts; ++i) endAtTrouble(merges[i].trouble, view, sorted);

    NewLog newLog;
    std::vector<std::string> texts;
    layOutNewLog(merges, parts, insertionPoint(merges, parts, newMonth, newKey), newEntry, newLog,
                 texts);
    writeRuns(newLog, texts, view, sorted);
    closeLogView(view);
    closeFile(log);
}

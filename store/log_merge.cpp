#include "store/log_merge.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "store/charges.h"
#include "store/file_system.h"
#include "store/log_scan.h"
#include "store/text_file.h"

namespace {

// A stretch of the new log: bytes of the old one copied as they stand, or
// one line written anew.
struct Piece {
    std::int64_t from = 0;  // in the old log
    std::int64_t to = 0;
    int rewrite = -1;  // an index into MergePart::rewrites, or -1 for a copy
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


bool sameName(const std::string& name, const std::string& wanted) {
    if (name.size() == 3 && wanted.size() == 3)
        return name[0] == wanted[0] && name[1] == wanted[1] && name[2] == wanted[2];
    return name == wanted;
}

// A stretch of the new log with its place in it: bytes of the old log, or a
// text (the new line, a line written anew).
struct Stretch {
    std::int64_t at = 0;  // in the new log
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::string text;
};

// The old log's bytes are copied in pieces of this size, each by whichever
// thread is free.
constexpr std::int64_t copyPiece = 1 << 20;

struct CopyJob {
    std::int64_t at = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// What a copying thread met: the errno of a failed read or write, 0 for none.
struct alignas(64) CopyTrouble {
    int readError = 0;
    int writeError = 0;
};

struct MergePart {
    std::vector<Piece> pieces;
    std::vector<LogEntry> rewrites;
    std::vector<MonthLine> monthLines;
    std::vector<WaitingLine> waiting;
    std::int64_t firstLater = -1;  // where the first line later than the new entry starts
    int lastMonth = 0;             // the month the part's lines leave for the next, 0 for none
    CopyTrouble trouble;           // of writing the part's runs to their places at once
};

void copyJob(const CopyJob& job, int from, int to, std::string& buffer, CopyTrouble& trouble) {
    buffer.resize(static_cast<std::size_t>(copyPiece));
    std::int64_t done = 0;
    const std::int64_t length = job.to - job.from;
    while (done < length) {
        ssize_t got = ::pread(from, buffer.data(), static_cast<std::size_t>(length - done), job.from + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            trouble.readError = got < 0 ? errno : EIO;  // the log was cut short behind us
            return;
        }
        for (ssize_t put = 0; put < got;) {
            ssize_t wrote = ::pwrite(to, buffer.data() + put, static_cast<std::size_t>(got - put), job.at + done + put);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                trouble.writeError = wrote < 0 ? errno : ENOSPC;
                return;
            }
            put += wrote;
        }
        done += got;
    }
}

void readPart(LogPart& part, MergePart& merge, const LogEntry& newEntry, Real newKey, int logFd, int sortedFd) {
    LogEntry line;
    int month = 0;
    while (readPartEntry(part, line)) {
        const std::int64_t start = part.entryStart;
        const std::int64_t end = start + static_cast<std::int64_t>(part.entryLine.size());
        if (inWritersForm(part.entryLine, line)) {
            if (!merge.pieces.empty() && merge.pieces.back().rewrite < 0 && merge.pieces.back().to == start)
                merge.pieces.back().to = end;
            else
                merge.pieces.push_back({start, end, -1});
        } else {
            merge.rewrites.push_back(line);
            merge.pieces.push_back({start, end, static_cast<int>(merge.rewrites.size()) - 1});
        }
        if (line.year == newEntry.year && sameName(line.monthName, newEntry.monthName))
            merge.monthLines.push_back({line.hoursOnLine, line.minutesOnLine, line.hourlyRate + line.surchargeRate});
        if (merge.firstLater >= 0) continue;
        // A line with an unknown month name is dated in the month of the line
        // before it.
        if (int lineMonth = monthNumber(line.monthName); lineMonth != 0) month = lineMonth;
        if (month == 0)
            merge.waiting.push_back({line.year, line.day, line.hour, line.minute, start});
        else if (computeChronoKey(line.year, month, line.day, line.hour, line.minute) > newKey)
            merge.firstLater = start;
    }
    merge.lastMonth = month;
    // Most recordings keep every old line where it stands, the new one going
    // at the end: the part's runs are written to their places in the new
    // log at once, while other parts are still being read. writeStretches
    // skips what is in place and writes over what is not.
    if (part.failedError != 0 || part.readError != 0) return;
    std::string buffer;
    for (const Piece& piece : merge.pieces) {
        if (piece.rewrite >= 0) continue;
        for (std::int64_t from = piece.from; from < piece.to; from += copyPiece) {
            copyJob({from, from, from + copyPiece < piece.to ? from + copyPiece : piece.to}, logFd, sortedFd, buffer,
                    merge.trouble);
            if (merge.trouble.readError != 0 || merge.trouble.writeError != 0) return;
        }
    }
}

// Writes the stretches to sorted, the old log's bytes over several cores,
// and leaves sorted at the end of them. The last bytes go last, and with a
// plain write, so that a disk that fills up fails a recording wherever the
// new line goes.
void writeStretches(std::vector<Stretch> stretches, const LogView& view, TextFile& sorted) {
    Stretch last = std::move(stretches.back());
    stretches.pop_back();
    if (last.text.empty() && last.to - last.from > copyPiece) {
        stretches.push_back({last.at, last.from, last.to - copyPiece, {}});
        last.at += last.to - copyPiece - last.from;
        last.from = last.to - copyPiece;
    }
    std::vector<CopyJob> jobs;
    for (const Stretch& stretch : stretches) {
        if (!stretch.text.empty()) {
            writeBytesAt(sorted.fd, stretch.text, stretch.at, sorted.name, sorted.path);
        } else if (stretch.at != stretch.from) {
            for (std::int64_t from = stretch.from; from < stretch.to; from += copyPiece)
                jobs.push_back({stretch.at + (from - stretch.from), from,
                                from + copyPiece < stretch.to ? from + copyPiece : stretch.to});
        }
    }
    const unsigned threads = jobs.size() < view.threads ? static_cast<unsigned>(jobs.size()) : view.threads;
    std::vector<CopyTrouble> troubles(threads > 0 ? threads : 1);
    std::atomic<std::size_t> next{0};
    auto copyJobs = [&](unsigned thread) {
        std::string buffer;
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < jobs.size();) {
            copyJob(jobs[i], view.fd, sorted.fd, buffer, troubles[thread]);
            if (troubles[thread].readError != 0 || troubles[thread].writeError != 0) return;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(copyJobs, i);
    copyJobs(0);
    for (std::thread& helper : helpers) helper.join();
    for (const CopyTrouble& trouble : troubles) {
        if (trouble.readError != 0) failSystemCall(trouble.readError, "read", view.name, view.name);
        if (trouble.writeError != 0) failSystemCall(trouble.writeError, "write", sorted.name, sorted.path);
    }
    // Bytes written at once past the new log's place for its last bytes
    // (lines after a Ctrl-Z, blank lines left out) go.
    cutToLength(sorted.fd, last.at, sorted.name, sorted.path);
    moveToOffset(sorted.fd, last.at, sorted.name, sorted.path);
    if (last.text.empty()) {
        last.text.resize(static_cast<std::size_t>(last.to - last.from));
        std::size_t got = 0;
        while (got < last.text.size()) {
            ssize_t read = ::pread(view.fd, last.text.data() + got, last.text.size() - got,
                                   last.from + static_cast<std::int64_t>(got));
            if (read < 0 && errno == EINTR) continue;
            if (read < 0) failSystemCall(errno, "read", view.name, view.name);
            if (read == 0) failFileOperation(100, "read", view.name);  // cut short behind us
            got += static_cast<std::size_t>(read);
        }
    }
    writeBytes(sorted.fd, last.text, sorted.name, sorted.path);
}

}  // namespace

void mergeIntoLog(TextFile& log, TextFile& sorted, const LogEntry& newEntry, Real& monthTotal,
                  std::int64_t partBytes) {
    LogView view;
    openLogView(view, log, 0, partBytes);

    const int newMonth = monthNumber(newEntry.monthName);
    const Real newKey = computeChronoKey(newEntry.year, newMonth, newEntry.day, newEntry.hour, newEntry.minute);
    monthTotal = roundToCents(entryCharge(newEntry));

    std::vector<MergePart> merges(view.parts.size());
    forEachPart(view, [&](std::size_t index) {
        readPart(view.parts[index], merges[index], newEntry, newKey, view.fd, sorted.fd);
    });

    // The total, in log order up to the first bad line: each line of the
    // month adds its two products one after the other, rounded after every
    // line (the other lines leave a total of whole cents as it is). A charge
    // beyond 32-bit cents ends the program here, before a later bad line.
    const std::size_t failed = firstFailedPart(view);
    for (std::size_t i = 0; i < merges.size() && i <= failed; ++i) {
        for (const MonthLine& line : merges[i].monthLines) {
            monthTotal = monthTotal + line.hours * line.rate;
            monthTotal = monthTotal + (line.minutes / Real{60}) * line.rate;
            monthTotal = roundToCents(monthTotal);
        }
        if (view.parts[i].endsLog) break;
    }
    const std::size_t parts = partsInLog(view);
    for (std::size_t i = 0; i < parts; ++i) {
        const CopyTrouble& trouble = merges[i].trouble;
        if (trouble.readError != 0) failSystemCall(trouble.readError, "read", view.name, view.name);
        if (trouble.writeError != 0) failSystemCall(trouble.writeError, "write", sorted.name, sorted.path);
    }

    // The new line goes before the first later line.
    std::int64_t insertAt = -1;
    int month = newMonth;
    for (std::size_t i = 0; i < parts && insertAt < 0; ++i) {
        for (const WaitingLine& line : merges[i].waiting) {
            if (computeChronoKey(line.year, month, line.day, line.hour, line.minute) > newKey) {
                insertAt = line.start;
                break;
            }
        }
        if (insertAt < 0) insertAt = merges[i].firstLater;
        if (merges[i].lastMonth != 0) month = merges[i].lastMonth;
    }

    // The new log's stretches in order, each at its place.
    std::vector<Stretch> stretches;
    std::int64_t at = 0;
    auto addCopy = [&](std::int64_t from, std::int64_t to) {
        if (to <= from) return;
        if (!stretches.empty() && stretches.back().text.empty() && stretches.back().to == from) {
            stretches.back().to = to;
        } else {
            stretches.push_back({at, from, to, {}});
        }
        at += to - from;
    };
    auto addLine = [&](const LogEntry& entry) {
        stretches.push_back({at, 0, 0, logLineText(entry)});
        at += static_cast<std::int64_t>(stretches.back().text.size());
    };
    bool inserted = false;
    for (std::size_t i = 0; i < parts; ++i) {
        for (const Piece& piece : merges[i].pieces) {
            std::int64_t from = piece.from;
            if (!inserted && insertAt >= 0 && insertAt < piece.to) {
                // insertAt is where a line starts: the start of this piece, or
                // a line inside a copied run.
                if (piece.rewrite < 0) addCopy(piece.from, insertAt);
                addLine(newEntry);
                inserted = true;
                from = insertAt;
            }
            if (piece.rewrite >= 0) addLine(merges[i].rewrites[static_cast<std::size_t>(piece.rewrite)]);
            else addCopy(from, piece.to);
        }
    }
    if (!inserted) addLine(newEntry);
    writeStretches(stretches, view, sorted);
    closeLogView(view);
    closeFile(log);
}

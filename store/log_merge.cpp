#include "store/log_merge.h"

#include <cstdint>
#include <string>
#include <vector>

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

struct MergePart {
    std::vector<Piece> pieces;
    std::vector<LogEntry> rewrites;
    std::vector<MonthLine> monthLines;
    std::vector<WaitingLine> waiting;
    std::int64_t firstLater = -1;  // where the first line later than the new entry starts
    int lastMonth = 0;             // the month the part's lines leave for the next, 0 for none
};

bool sameName(const std::string& name, const std::string& wanted) {
    if (name.size() == 3 && wanted.size() == 3)
        return name[0] == wanted[0] && name[1] == wanted[1] && name[2] == wanted[2];
    return name == wanted;
}

void readPart(LogPart& part, MergePart& merge, const LogEntry& newEntry, Real newKey) {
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
}

// The log's buffered bytes go out before bytes copied behind them.
void flushWritten(TextFile& sorted) {
    writeBytes(sorted.fd, sorted.buffer, sorted.name, sorted.path);
    sorted.buffer.clear();
}

void copyRun(TextFile& sorted, const LogView& view, std::int64_t from, std::int64_t to) {
    if (to <= from) return;
    flushWritten(sorted);
    copyFileBytes(view.fd, from, to - from, view.name, sorted.fd, sorted.name, sorted.path);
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
    forEachPart(view, [&](std::size_t index) { readPart(view.parts[index], merges[index], newEntry, newKey); });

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

    bool inserted = false;
    for (std::size_t i = 0; i < parts; ++i) {
        for (const Piece& piece : merges[i].pieces) {
            if (!inserted && insertAt >= 0 && insertAt < piece.to) {
                // insertAt is where a line starts: the start of this piece, or
                // a line inside a copied run.
                copyRun(sorted, view, piece.from, insertAt);
                writeLogLine(sorted, newEntry);
                inserted = true;
                if (piece.rewrite >= 0) writeLogLine(sorted, merges[i].rewrites[static_cast<std::size_t>(piece.rewrite)]);
                else copyRun(sorted, view, insertAt, piece.to);
                continue;
            }
            if (piece.rewrite >= 0) writeLogLine(sorted, merges[i].rewrites[static_cast<std::size_t>(piece.rewrite)]);
            else copyRun(sorted, view, piece.from, piece.to);
        }
    }
    if (!inserted) writeLogLine(sorted, newEntry);
    closeLogView(view);
    closeFile(log);
}

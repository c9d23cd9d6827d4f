#include "store/log_delete.h"

#include <utility>

#include "store/data_files.h"
#include "store/file_system.h"
#include "store/log_entries.h"
#include "store/number_forms.h"
#include "store/parallel.h"
#include "store/synced_log.h"

namespace {

// A line the selection may take: its piece and its entry.
struct FoundLine {
    std::size_t piece = 0;
    LogEntry entry;
};

// What a thread found in one part: where its kept lines come from, the
// lines the selection may take (pieces of their own), the lines not in the
// writer's form as the writer writes them.
struct DeletePart {
    std::vector<LogPiece> pieces;  // each at the place of its first line in the log
    std::vector<FoundLine> found;
    std::string text;
};

struct DeleteScan {
    const DeleteSelection* selection = nullptr;
    LogView* view = nullptr;
    std::vector<DeletePart> parts;
    std::vector<std::int64_t> latest;  // by part: the stamp of its latest entry, -1 for none
};

// The line the part's reader gave last, as a piece of the part.
LogPiece pieceOf(const LogPart& part, const LogEntry& entry, DeletePart& found, int index) {
    const std::int64_t start = part.entryStart;
    if (inWritersForm(part.entryLine, entry, part.words))
        return {start, start, start + static_cast<std::int64_t>(part.entryLine.size()), -1};
    const auto from = static_cast<std::int64_t>(found.text.size());
    appendLogLine(found.text, entry);
    return {start, from, static_cast<std::int64_t>(found.text.size()), index};
}

// A kept line, joined to the piece before unless that is a found line.
void keep(DeletePart& part, const LogPiece& piece) {
    const bool lastFound =
        !part.found.empty() && part.found.back().piece == part.pieces.size() - 1;
    addPiece(part.pieces, piece, !lastFound);
}

void addFound(DeletePart& part, const LogPiece& piece, const LogEntry& entry) {
    part.pieces.push_back(piece);
    part.found.push_back({part.pieces.size() - 1, entry});
}

bool picked(const DeleteSelection& selection, const LogEntry& entry, int month) {
    switch (selection.choice) {
        case DeleteChoice::stamp:
            return entry.year == selection.year && month == selection.month &&
                   entry.day == selection.day && entry.hour == selection.hour &&
                   entry.minute == selection.minute &&
                   (selection.minutesOnLine < 0 ||
                    entry.hoursOnLine * 60 + entry.minutesOnLine == selection.minutesOnLine);
        case DeleteChoice::dates: {
            const CalendarDate date{entry.year, month, entry.day};
            return date >= selection.from && date <= selection.to;
        }
        default: return false;
    }
}

void findInPart(DeleteScan& scan, std::size_t index) {
    const DeleteSelection& selection = *scan.selection;
    LogPart& part = scan.view->parts[index];
    DeletePart& found = scan.parts[index];
    const int text = static_cast<int>(index);
    // For the latest entry: the latest so far, the later of equal stamps. In
    // a log in date order it is the line read last, held until the next
    // comes, so that the kept lines still run together. Lines are read into
    // two entries in turn, so that the one held is never copied.
    std::int64_t latest = -1;
    bool holding = false;
    LogPiece heldPiece;
    LogEntry entries[2];
    int reading = 0;
    int month = 0;
    // The command line's choices want every date told.
    const bool dated = selection.choice != DeleteChoice::contents;
    for (;;) {
        LogEntry& entry = entries[reading];
        if (!(dated ? readDatedPartEntry(part, entry, month) : readPartEntry(part, entry))) break;
        const LogPiece piece = pieceOf(part, entry, found, text);
        if (!dated) {
            if (selection.entries.contents.count(entry) != 0) {
                addFound(found, piece, entry);
                continue;
            }
            keep(found, piece);
            continue;
        }
        if (selection.choice == DeleteChoice::last) {
            const std::int64_t key =
                ((entry.year * 100 + month) * 100 + entry.day) * std::int64_t{10000} +
                entry.hour * 100 + entry.minute;
            if (key >= latest) {
                latest = key;
                // The one before stays, a kept line where it stands.
                if (holding) keep(found, heldPiece);
                found.found.clear();
                holding = true;
                heldPiece = piece;
                reading = 1 - reading;
            } else {
                if (holding) addFound(found, heldPiece, entries[1 - reading]);
                holding = false;
                keep(found, piece);
            }
        } else if (picked(selection, entry, month)) {
            addFound(found, piece, entry);
        } else {
            keep(found, piece);
        }
    }
    if (holding) addFound(found, heldPiece, entries[1 - reading]);
    scan.latest[index] = latest;
}

// After the parts are read: the first line that could not be read or dated,
// in log order, ends the program; otherwise how many parts count.
std::size_t countedParts(const DeleteScan& scan) {
    const LogView& view = *scan.view;
    if (scan.selection->choice == DeleteChoice::contents) return partsInLog(view);
    return partsReadWhole(view);
}

// Which found lines go: by content the first of each, as many as chosen;
// the last entry the very last found; a stamp or dates every one.
std::vector<std::vector<char>> goingLines(const DeleteScan& scan, std::size_t counted,
                                          DeleteSelection& selection) {
    std::vector<std::vector<char>> going(counted);
    for (std::size_t i = 0; i < counted; ++i) going[i].assign(scan.parts[i].found.size(), 0);
    if (selection.choice == DeleteChoice::last) {
        std::size_t part = counted;
        for (std::size_t i = 0; i < counted; ++i)
            if (!going[i].empty() && (part == counted || scan.latest[i] >= scan.latest[part]))
                part = i;
        if (part < counted) going[part].back() = 1;
        return going;
    }
    for (std::size_t i = 0; i < counted; ++i) {
        for (std::size_t j = 0; j < going[i].size(); ++j) {
            if (selection.choice != DeleteChoice::contents) {
                going[i][j] = 1;
                continue;
            }
            int& left = selection.entries.contents[scan.parts[i].found[j].entry];
            if (left > 0) {
                --left;
                going[i][j] = 1;
            }
        }
    }
    return going;
}

}  // namespace

void addEntryToDelete(EntriesToDelete& entries, const LogEntry& entry) {
    ++entries.contents[entry];
    ++entries.count;
}

void beginLogDeletion(LogDeletion& deletion, DeleteSelection selection,
                      const std::string& dataDirectory, bool dryRun) {
    deletion.settings.dataDirectory = dataDirectory;
    deletion.dryRun = dryRun;
    // The log is read under the lock, as it now stands: lines recorded since
    // the entries were chosen stay, and each is found by its content
    // wherever it now is.
    if (dryRun)
        lookBeforeRewrite(deletion.rewrite, logPath(deletion.settings));
    else
        beginLogRewrite(deletion.rewrite, deletion.settings);
    const int wanted = selection.entries.count;
    // A dry run in a synced data directory reads the log with the other
    // machines' new lines applied in memory, as the run itself would.
    const bool folded = dryRun && openFoldedLogView(deletion.view, deletion.settings);
    if (!folded) {
        if (!deletion.rewrite.exists) {
            // Another copy deleted the whole log meanwhile.
            deletion.outcome.missing = wanted;
            return;
        }
        openForReading(deletion.log, deletion.rewrite);
        openLogView(deletion.view, deletion.log);
    }
    DeleteScan scan;
    scan.selection = &selection;
    scan.view = &deletion.view;
    scan.parts.resize(deletion.view.parts.size());
    scan.latest.assign(deletion.view.parts.size(), -1);
    forEachPart(scan.parts.size(), deletion.view.threads,
                [&](std::size_t index) { findInPart(scan, index); });
    const std::size_t counted = countedParts(scan);
    const std::vector<std::vector<char>> going = goingLines(scan, counted, selection);

    std::int64_t entries = 0;
    for (std::size_t i = 0; i < counted; ++i) {
        DeletePart& part = scan.parts[i];
        entries += deletion.view.parts[i].entries;
        std::size_t next = 0;  // the next found line of the part
        for (std::size_t p = 0; p < part.pieces.size(); ++p) {
            if (next < part.found.size() && part.found[next].piece == p) {
                const bool goes = going[i][next] != 0;
                if (goes) deletion.removed.push_back(std::move(part.found[next].entry));
                ++next;
                if (goes) continue;
            }
            // Runs of the log's bytes that now follow on are joined; the
            // text of part i is text i.
            const LogPiece& piece = part.pieces[p];
            if (piece.text < 0)
                keepOldBytes(deletion.kept, piece.from, piece.to);
            else
                addTextBytes(deletion.kept, piece.text, piece.from, piece.to, true);
        }
        deletion.kept.texts.push_back(std::move(part.text));
    }
    const auto removed = static_cast<std::int64_t>(deletion.removed.size());
    deletion.outcome.kept = static_cast<int>(entries - removed);
    if (selection.choice == DeleteChoice::contents)
        deletion.outcome.missing = wanted - static_cast<int>(removed);
}

void commitLogDeletion(LogDeletion& deletion) {
    const std::string sort = sortPath(deletion.settings);
    // A synced log journals each entry that goes before the log changes.
    LogChange change;
    if (logRewriteSynced(deletion.rewrite)) change.removed = deletion.removed;
    if (!deletion.rewrite.exists || deletion.outcome.kept == 0) {
        // Nothing to keep: any unfinished SORTFILE.DAT goes with the log.
        if (deletion.log.fd >= 0) closeFile(deletion.log);
        eraseLog(deletion.rewrite, sort, change);
        return;
    }
    // Every kept line in the writer's form is copied as it stands, which is
    // what the line writer would write for it; the others are written anew.
    // The log itself stays untouched until SORTFILE.DAT, whole and on disk,
    // is renamed over it.
    TextFile temp;
    createReplacement(temp, deletion.rewrite, sort);
    writePieces(deletion.kept, deletion.view.fd, deletion.view.name, temp);
    closeFile(deletion.log);
    replaceLog(temp, deletion.rewrite, change);
}

void endLogDeletion(LogDeletion& deletion) {
    closeLogView(deletion.view);
    if (deletion.log.fd >= 0) closeFile(deletion.log);
    if (!deletion.dryRun) endRewrite(deletion.rewrite);
}

DeleteOutcome deleteLogEntries(EntriesToDelete entries, const std::string& dataDirectory) {
    DeleteSelection selection;
    selection.entries = std::move(entries);
    LogDeletion deletion;
    beginLogDeletion(deletion, std::move(selection), dataDirectory);
    commitLogDeletion(deletion);
    endLogDeletion(deletion);
    return deletion.outcome;
}

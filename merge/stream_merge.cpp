#include "merge/stream_merge.h"

#include <atomic>
#include <utility>

#include "console/os_errors.h"
#include "merge/merge_walk.h"
#include "store/calendar.h"
#include "store/file_system.h"
#include "store/log_entries.h"
#include "store/log_file.h"
#include "store/parallel.h"

namespace {

constexpr int sides = 3;  // ours, base, theirs

// A reader of the lines that start in [from, to) of the log open in fd.
void startPart(LogPart& part, const LogView& view, std::int64_t from, std::int64_t to) {
    part = LogPart{};
    part.fd = view.fd;
    part.fileSize = view.size;
    part.from = from;
    part.to = to;
}

// What a line of the log holds where the stretches are cut.
struct LineAt {
    bool found = false;  // false: the log ends before
    std::int64_t start = 0;
    Real key = 0;
};

// A failed read, to end the program with once the threads are done.
struct ReadTrouble {
    int error = 0;  // an errno
    const LogView* view = nullptr;
};

void noteTrouble(const LogPart& part, const LogView& view, ReadTrouble& trouble) {
    if (part.readError != 0 && trouble.error == 0) trouble = {part.readError, &view};
}

// The first entry whose line starts at `from` or later, before `to`, blank
// lines passed over; not found when no line starts there. The search for a
// line start stops at `to`, so a long line costs no more than the bytes
// asked about. False for a line that is not plain (damaged, a date that
// cannot be told, a Ctrl-Z) or a failed read (noted in trouble).
bool entryFrom(const LogView& view, std::int64_t from, std::int64_t to, LineAt& line,
               ReadTrouble& trouble) {
    LogPart part;
    startPart(part, view, from, to);
    LogEntry entry;
    int month = 0;
    line = LineAt{};
    const bool read = readDatedPartEntry(part, entry, month);
    noteTrouble(part, view, trouble);
    if (partStopped(part) || part.endsLog) return false;
    if (!read) return true;
    line = {true, part.entryStart, entryChronoKey(entry, month)};
    return true;
}

// Where the first line of key `key` or later starts in a log in date order
// (its size when there is none): the least offset whose next line has such
// a key, by halves. The line next after `high` has such a key (or there is
// none), so a probe that finds no line start before `high` goes the same
// way. False for a line that is not plain on the way.
bool firstLineOfKey(const LogView& view, Real key, std::int64_t& start, ReadTrouble& trouble) {
    std::int64_t low = 0;
    std::int64_t high = view.size;
    LineAt line;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (!entryFrom(view, middle, high, line, trouble)) return false;
        if (line.found && line.key < key)
            low = middle + 1;
        else
            high = middle;
    }
    if (!entryFrom(view, low, view.size, line, trouble)) return false;
    start = line.found ? line.start : view.size;
    return true;
}

struct Stretch {
    Real from = 0;  // the keys of the stretch: [from, to), to open for the last
    Real to = 0;
    bool first = false;
    bool last = false;
    std::int64_t starts[sides] = {};
    std::int64_t ends[sides] = {};
    LogPieces merged;
    std::vector<EntryChange> changes;
    bool odd = false;  // a line not plain, out of order or outside the keys
    ReadTrouble trouble;
};

// One log's stretch as a side of the walk in step, read a key at a time.
struct StreamSide {
    const LogView* view = nullptr;
    Stretch* stretch = nullptr;
    // Ours, for the base and theirs: most of their lines are byte for byte
    // ours' line read ahead.
    const StreamSide* model = nullptr;
    LogPart part;
    bool lines = false;  // ours: where each line stands
    bool ahead = false;  // next holds the entry read ahead
    bool readAny = false;
    Real nextKey = 0;
    LineSpan nextLine;
    // The entries of the key walked, [first, first + count), and after them
    // the entry read ahead, which starts the next key's: each is read into
    // its place, never copied there.
    std::vector<LogEntry> entries = std::vector<LogEntry>(64);
    std::size_t first = 0;
    std::size_t count = 0;
    std::vector<LineSpan> groupLines;
};

LogEntry& entryAhead(StreamSide& side) { return side.entries[side.first + side.count]; }
const LogEntry& entryAhead(const StreamSide& side) { return side.entries[side.first + side.count]; }

// The entry read ahead, of key, kept; keys out of order or outside the
// stretch are left to the reading of whole logs too.
void keepAhead(StreamSide& side, Real key) {
    Stretch& stretch = *side.stretch;
    if ((!stretch.first && key < stretch.from) || (!stretch.last && key >= stretch.to) ||
        (side.readAny && key < side.nextKey)) {
        stretch.odd = true;
        return;
    }
    if (side.lines)
        side.nextLine = {side.part.entryStart,
                         static_cast<std::uint32_t>(side.part.entryLine.size()),
                         inWritersForm(side.part.entryLine, entryAhead(side))};
    side.nextKey = key;
    side.readAny = true;
    side.ahead = true;
}

void readAhead(StreamSide& side) {
    Stretch& stretch = *side.stretch;
    const StreamSide* model = side.model;
    side.ahead = false;
    if (stretch.odd) return;
    // Most lines of the base and theirs are byte for byte those of ours
    // read ahead: its entry is taken, not read again.
    if (model && model->ahead && passSameLine(side.part, model->part.entryLine)) {
        if (side.part.endsLog) {
            stretch.odd = true;
            return;
        }
        entryAhead(side) = entryAhead(*model);
        keepAhead(side, model->nextKey);
        return;
    }
    int month = 0;
    const bool read = readDatedPartEntry(side.part, entryAhead(side), month);
    // A damaged line (a date that cannot be told too), a failed read and a
    // Ctrl-Z (the log ends there, where later stretches read on) are left to
    // the reading of whole logs, which names the first damaged line.
    if (partStopped(side.part) || side.part.endsLog) {
        stretch.odd = true;
        noteTrouble(side.part, *side.view, stretch.trouble);
        return;
    }
    if (!read) return;
    keepAhead(side, entryChronoKey(entryAhead(side), month));
}

// The functions the walk in step takes a stream side by.
bool hasNext(const StreamSide& side) { return side.ahead; }
Real nextKey(const StreamSide& side) { return side.nextKey; }
bool takeKey(StreamSide& side, Real key) {
    // The entry read ahead starts the group.
    side.first += side.count;
    side.count = 0;
    side.groupLines.clear();
    while (side.ahead && side.nextKey == key) {
        if (side.lines) side.groupLines.push_back(side.nextLine);
        if (side.first + ++side.count == side.entries.size()) {
            // No room after the group for the next entry: the group moves
            // to the front, or the room grows.
            if (side.first == 0) {
                side.entries.emplace_back();
            } else {
                for (std::size_t i = 0; i < side.count; ++i)
                    std::swap(side.entries[i], side.entries[side.first + i]);
                side.first = 0;
            }
        }
        readAhead(side);
    }
    return !side.stretch->odd;
}
std::size_t groupSize(const StreamSide& side) { return side.count; }
bool sameInGroups(const StreamSide& a, std::size_t i, const StreamSide& b, std::size_t j) {
    return sameEntry(a.entries[a.first + i], b.entries[b.first + j]);
}
const std::vector<LogEntry>& groupEntries(const StreamSide& side, std::vector<LogEntry>& room) {
    const auto from = side.entries.begin() + static_cast<std::ptrdiff_t>(side.first);
    room.assign(from, from + static_cast<std::ptrdiff_t>(side.count));
    return room;
}

// What the walk decides goes to the stretch's pieces: ours' lines in the
// writer's form kept as bytes, every other line written anew.
void keepOurs(LogPieces& merged, const StreamSide& ours, std::size_t i) {
    const LineSpan& line = ours.groupLines[i];
    if (line.writersForm)
        keepOldBytes(merged, line.start, line.start + line.length);
    else
        addNewLine(merged, ours.entries[ours.first + i]);
}
void dropOurs(LogPieces&, const StreamSide&, std::size_t) {}
void addTheirs(LogPieces& merged, const StreamSide& theirs, std::size_t i) {
    addNewLine(merged, theirs.entries[theirs.first + i]);
}

void walkStretch(const LogView* const (&views)[sides], Stretch& stretch) {
    StreamSide side[sides];
    side[0].lines = true;
    for (int s = 0; s < sides; ++s) {
        side[s].view = views[s];
        side[s].stretch = &stretch;
        side[s].model = s == 0 ? nullptr : &side[0];
        startPart(side[s].part, *views[s], stretch.starts[s], stretch.ends[s]);
        readAhead(side[s]);
    }
    walkInStep(side[0], side[1], side[2], stretch.merged, stretch.changes);
}

struct StretchWork {
    const LogView* views[sides] = {};
    std::vector<Stretch>* stretches = nullptr;
    std::atomic<bool> odd{false};
};

// Each stretch's start in every log, then (once all are known) its walk.
void findStretchStarts(StretchWork& work, std::size_t index) {
    Stretch& stretch = (*work.stretches)[index];
    for (int s = 0; s < sides && !stretch.first; ++s)
        if (!firstLineOfKey(*work.views[s], stretch.from, stretch.starts[s], stretch.trouble))
            work.odd = true;
}

void walkStretchAt(StretchWork& work, std::size_t index) {
    if (work.odd) return;
    Stretch& stretch = (*work.stretches)[index];
    walkStretch(work.views, stretch);
    if (stretch.odd) work.odd = true;
}

// A read that failed ends the program, in log order, as the reading of
// whole logs would end it.
void endAtTrouble(const std::vector<Stretch>& stretches) {
    for (const Stretch& stretch : stretches)
        if (stretch.trouble.error != 0)
            failFileOperation(osErrorNumber(stretch.trouble.error, stretch.trouble.view->name),
                              "read", stretch.trouble.view->name);
}

}  // namespace

bool mergeInStretches(const LogView& ours, const LogView& base, const LogView& theirs,
                      LogPieces& merged, std::vector<EntryChange>& changes) {
    StretchWork work;
    work.views[0] = &ours;
    work.views[1] = &base;
    work.views[2] = &theirs;
    // Cut at the lines where the parts of the largest log start.
    const LogView* largest = &ours;
    for (const LogView* view : work.views)
        if (view->size > largest->size) largest = view;
    const std::size_t cuts = largest->parts.size() < 4 * std::size_t{largest->threads}
                                 ? largest->parts.size()
                                 : 4 * std::size_t{largest->threads};
    std::vector<Stretch> stretches;
    stretches.reserve(cuts);
    ReadTrouble trouble;
    const auto cutAt = [&](std::size_t i) {
        return i < cuts
                   ? largest->size / static_cast<std::int64_t>(cuts) * static_cast<std::int64_t>(i)
                   : largest->size;
    };
    for (std::size_t i = 0; i < cuts; ++i) {
        Stretch stretch;
        stretch.first = i == 0;
        if (!stretch.first) {
            LineAt line;
            // A cut where no line starts before the next cut (inside a long
            // line) cuts nothing.
            if (!entryFrom(*largest, cutAt(i), cutAt(i + 1), line, trouble)) {
                stretches.front().trouble = trouble;
                endAtTrouble(stretches);
                return false;
            }
            if (!line.found) continue;
            // Keys out of order where the log is cut: not in date order.
            if (line.key < stretches.back().from) return false;
            if (line.key == stretches.back().from) continue;
            stretch.from = line.key;
            stretches.back().to = line.key;
        }
        stretches.push_back(std::move(stretch));
    }
    stretches.back().last = true;

    work.stretches = &stretches;
    forEachPart(stretches.size(), ours.threads,
                [&](std::size_t index) { findStretchStarts(work, index); });
    endAtTrouble(stretches);
    if (work.odd) return false;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        for (int s = 0; s < sides; ++s) {
            stretches[i].ends[s] =
                i + 1 < stretches.size() ? stretches[i + 1].starts[s] : work.views[s]->size;
            if (stretches[i].ends[s] < stretches[i].starts[s]) return false;
        }
    }
    forEachPart(stretches.size(), ours.threads,
                [&](std::size_t index) { walkStretchAt(work, index); });
    endAtTrouble(stretches);
    if (work.odd) return false;
    merged = LogPieces{};
    changes.clear();
    for (Stretch& stretch : stretches) {
        appendPieces(merged, std::move(stretch.merged));
        changes.insert(changes.end(), stretch.changes.begin(), stretch.changes.end());
    }
    return true;
}

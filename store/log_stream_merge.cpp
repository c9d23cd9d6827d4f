#include "store/log_stream_merge.h"

#include <atomic>

#include "console/os_errors.h"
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

// One log's stretch, read a key at a time.
struct StretchSide {
    const LogView* view = nullptr;
    LogPart part;
    bool lines = false;  // ours: where each line stands
    bool ahead = false;  // next holds the entry read ahead
    bool readAny = false;
    LogEntry next;
    Real nextKey = 0;
    LineSpan nextLine;
    std::vector<LogEntry> group;  // the entries of the key walked
    std::vector<LineSpan> groupLines;
};

struct Stretch {
    Real from = 0;  // the keys of the stretch: [from, to), to open for the last
    Real to = 0;
    bool first = false;
    bool last = false;
    std::int64_t starts[sides] = {};
    std::int64_t ends[sides] = {};
    MergedStretch merged;
    std::vector<EntryChange> changes;
    bool odd = false;  // a line not plain, out of order or outside the keys
    ReadTrouble trouble;
};

// The entry read ahead, of key, kept; keys out of order or outside the
// stretch are left to the reading of whole logs too.
void takeKey(StretchSide& side, Stretch& stretch, Real key) {
    if ((!stretch.first && key < stretch.from) || (!stretch.last && key >= stretch.to) ||
        (side.readAny && key < side.nextKey)) {
        stretch.odd = true;
        return;
    }
    if (side.lines)
        side.nextLine = {side.part.entryStart,
                         static_cast<std::uint32_t>(side.part.entryLine.size()),
                         inWritersForm(side.part.entryLine, side.next)};
    side.nextKey = key;
    side.readAny = true;
    side.ahead = true;
}

void readAhead(StretchSide& side, Stretch& stretch, const StretchSide* model) {
    side.ahead = false;
    if (stretch.odd) return;
    // Most lines of the base and theirs are byte for byte those of ours
    // read ahead: its entry is taken, not read again.
    if (model && model->ahead && passSameLine(side.part, model->part.entryLine)) {
        if (side.part.endsLog) {
            stretch.odd = true;
            return;
        }
        side.next = model->next;
        takeKey(side, stretch, model->nextKey);
        return;
    }
    int month = 0;
    const bool read = readDatedPartEntry(side.part, side.next, month);
    // A damaged line (a date that cannot be told too), a failed read and a
    // Ctrl-Z (the log ends there, where later stretches read on) are left to
    // the reading of whole logs, which names the first damaged line.
    if (partStopped(side.part) || side.part.endsLog) {
        stretch.odd = true;
        noteTrouble(side.part, *side.view, stretch.trouble);
        return;
    }
    if (!read) return;
    takeKey(side, stretch, entryChronoKey(side.next, month));
}

// The entries of key that come next, into the side's group.
void takeGroup(StretchSide& side, Stretch& stretch, Real key, const StretchSide* model) {
    side.group.clear();
    side.groupLines.clear();
    while (side.ahead && side.nextKey == key) {
        side.group.push_back(side.next);
        if (side.lines) side.groupLines.push_back(side.nextLine);
        readAhead(side, stretch, model);
    }
}

bool sameGroup(const std::vector<LogEntry>& a, const std::vector<LogEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameEntry(a[i], b[i])) return false;
    return true;
}

void keepOurs(StretchSide& ours, std::size_t i, MergedStretch& merged) {
    const LineSpan& line = ours.groupLines[i];
    if (line.writersForm)
        keepOursLine(merged, line.start, line.length);
    else
        writeMergedLine(merged, ours.group[i]);
}

void walkStretch(const LogView* const (&views)[sides], Stretch& stretch) {
    StretchSide side[sides];
    side[0].lines = true;
    for (int s = 0; s < sides; ++s) {
        side[s].view = views[s];
        startPart(side[s].part, *views[s], stretch.starts[s], stretch.ends[s]);
        readAhead(side[s], stretch, s == 0 ? nullptr : &side[0]);
    }
    StretchDecision decision;
    while (!stretch.odd && (side[0].ahead || side[1].ahead || side[2].ahead)) {
        Real key = 0;
        bool found = false;
        for (const StretchSide& s : side) {
            if (s.ahead && (!found || s.nextKey < key)) key = s.nextKey;
            found = found || s.ahead;
        }
        for (int s = 0; s < sides; ++s)
            takeGroup(side[s], stretch, key, s == 0 ? nullptr : &side[0]);
        if (stretch.odd) return;
        if (sameGroup(side[0].group, side[1].group) && sameGroup(side[2].group, side[1].group)) {
            for (std::size_t i = 0; i < side[0].group.size(); ++i)
                keepOurs(side[0], i, stretch.merged);
            continue;
        }
        decideStretch(side[0].group, side[1].group, side[2].group, decision, stretch.changes);
        for (std::size_t i = 0; i < side[0].group.size(); ++i)
            if (!decision.removed[i]) keepOurs(side[0], i, stretch.merged);
        for (std::size_t i = 0; i < side[2].group.size(); ++i)
            if (decision.added[i]) writeMergedLine(stretch.merged, side[2].group[i]);
    }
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

void keepOursLine(MergedStretch& stretch, std::int64_t start, std::int64_t length) {
    if (!stretch.pieces.empty() && stretch.pieces.back().fromOurs &&
        stretch.pieces.back().to == start) {
        stretch.pieces.back().to += length;
        return;
    }
    stretch.pieces.push_back({start, start + length, true});
}

void writeMergedLine(MergedStretch& stretch, const LogEntry& entry) {
    const auto from = static_cast<std::int64_t>(stretch.text.size());
    stretch.text += logLineText(entry);
    const auto to = static_cast<std::int64_t>(stretch.text.size());
    if (!stretch.pieces.empty() && !stretch.pieces.back().fromOurs &&
        stretch.pieces.back().to == from) {
        stretch.pieces.back().to = to;
        return;
    }
    stretch.pieces.push_back({from, to, false});
}

bool mergeInStretches(const LogView& ours, const LogView& base, const LogView& theirs,
                      std::vector<MergedStretch>& merged, std::vector<EntryChange>& changes) {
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
    merged.clear();
    changes.clear();
    for (Stretch& stretch : stretches) {
        merged.push_back(std::move(stretch.merged));
        changes.insert(changes.end(), stretch.changes.begin(), stretch.changes.end());
    }
    return true;
}

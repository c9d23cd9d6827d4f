/*
 * Merges three copies of a log and writes the result over the first. beginLogFileMerge first tries
 * the merge in stretches; when that declines, the three logs are read whole into tables, then
 * walked in step if all are in date order, or matched by value if not. Each way leaves the same
 * result: a list of pieces that are byte ranges of ours or text written anew. finishLogFileMerge
 * turns that list into the replacement file, so it needs the same LogFileMerge with ours still
 * open from the start.
 */
#include "store/log_file_merge.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "store/calendar.h"
#include "store/data_files.h"
#include "store/entry_walk.h"
#include "store/file_names.h"
#include "store/file_system.h"
#include "store/table_load.h"

namespace {

// The order of the six numbers must match the indexes logEntryOf reads. Names are stored without a
// terminator, and name bytes past the length stay unset.
FileEntry fileEntryOf(const LogEntry& entry) {
    FileEntry compact;
    const std::uint16_t numbers[6] = {entry.hour, entry.minute,      entry.day,
                                      entry.year, entry.hoursOnLine, entry.minutesOnLine};
    std::memcpy(compact.numbers, numbers, sizeof numbers);
    // The reader's names are three characters at most.
    compact.weekdayLength =
        static_cast<std::uint8_t>(entry.weekdayName.copy(compact.weekdayName, 3));
    compact.monthLength = static_cast<std::uint8_t>(entry.monthName.copy(compact.monthName, 3));
    compact.hourlyRate = entry.hourlyRate;
    compact.surchargeRate = entry.surchargeRate;
    return compact;
}

// A log read twice over its parts (store/table_load.h): first to count
// each part's entries (and meet any damaged line), then to put each entry
// straight into its place in the log's table.
struct FileReading {
    FileLog* log = nullptr;
    // Holds one more element than there are parts, the last being the total: parts of 3, 0 and 2
    // entries give 0, 3, 3, 5.
    std::vector<std::size_t> firsts;  // each part's first entry in the table
    // Elements are char and not bool because vector<bool> packs its flags into shared bytes, which
    // parts filled at the same time could not write independently.
    std::vector<char> partsDated;     // each part in date order in itself
    bool lines = false;
};

// Writes only the slots from firsts[index] up to firsts[index + 1], so parts can be filled side by
// side without a lock.
void fillFilePart(LogPart& part, FileReading& reading, std::size_t index) {
    FileLog& log = *reading.log;
    std::size_t at = reading.firsts[index];
    const std::size_t end = reading.firsts[index + 1];
    bool dated = true;
    LogEntry entry;
    int month = 0;
    // As many entries as the count found: the same file, read again.
    while (at < end && readDatedPartEntry(part, entry, month)) {
        log.entries[at] = fileEntryOf(entry);
        if (reading.lines)
            log.lines[at] = {part.entryStart, static_cast<std::uint32_t>(part.entryLine.size()),
                             inWritersForm(part.entryLine, entry)};
        log.keys[at] = entryChronoKey(entry, month);
        // The part's first entry is not compared here: the slot before it belongs to another part
        // and may not be filled yet. readFileLog checks those seams later. Equal keys count as in
        // order.
        if (at > reading.firsts[index] && log.keys[at] < log.keys[at - 1]) dated = false;
        ++at;
    }
    if (at < end && !partStopped(part)) failPart(part, 100, "read");  // cut short behind us
    reading.partsDated[index] = dated;
}

void readFileLog(LogView& view, FileLog& log, bool lines) {
    FileReading reading;
    reading.log = &log;
    reading.lines = lines;
    // Only lines that report reads are merged: a date that cannot be told is
    // a damaged line of the three, met here.
    countEveryPart(view, [](LogPart& part) {
        LogEntry entry;
        int month = 0;
        // The body is empty because this pass keeps no entry; the totals are taken from each
        // part's entries below.
        while (readDatedPartEntry(part, entry, month)) {
        }
    });
    const std::size_t counted = partsReadWhole(view);
    std::vector<std::int64_t> counts(counted);
    for (std::size_t i = 0; i < counted; ++i) counts[i] = view.parts[i].entries;
    reading.firsts = firstSlots(counts);
    const std::size_t total = reading.firsts[counted];
    // The tables get their full size before the fill, since the parts write by index and nothing
    // may move under them.
    log.entries.resize(total);
    log.keys.resize(total);
    // Line spans are kept for ours alone, as only its lines can be copied as bytes.
    if (lines) log.lines.resize(total);
    reading.partsDated.assign(counted, 1);
    fillEveryPart(view, reading.firsts,
                  [&](LogPart& part, std::size_t index, std::size_t, std::size_t) {
                      fillFilePart(part, reading, index);
                      return true;
                  });
    // Asked a second time because the fill can fail a part too, and the keys are used only after
    // this.
    partsReadWhole(view);
    // In order within each part, and from each part to the next.
    log.dated = true;
    for (std::size_t i = 0; i < counted; ++i) {
        if (!reading.partsDated[i]) log.dated = false;
        const std::size_t first = reading.firsts[i];
        // An empty part is passed over: its first slot belongs to a later part or lies one past
        // the table. With firsts 0, 3, 3, 5 the middle part is skipped and the last compares key 3
        // with key 2.
        if (first > 0 && first < reading.firsts[i + 1] && log.keys[first] < log.keys[first - 1])
            log.dated = false;
    }
}

bool sameName(const char* a, std::uint8_t aLength, const char* b, std::uint8_t bLength) {
    return aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

}  // namespace

// The functions the walk in step takes a log of files by, found beside the
// log's type.
static std::size_t entryCount(const FileLog& log) { return log.entries.size(); }
static Real keyAt(const FileLog& log, std::size_t i) { return log.keys[i]; }
// Compared field by field, not as one block of memory, because the unset name bytes may differ
// between equal entries.
static bool sameEntryAt(const FileLog& a, std::size_t i, const FileLog& b, std::size_t j) {
    const FileEntry& x = a.entries[i];
    const FileEntry& y = b.entries[j];
    return std::memcmp(x.numbers, y.numbers, sizeof x.numbers) == 0 &&
           sameName(x.weekdayName, x.weekdayLength, y.weekdayName, y.weekdayLength) &&
           sameName(x.monthName, x.monthLength, y.monthName, y.monthLength) &&
           sameRate(x.hourlyRate, y.hourlyRate) && sameRate(x.surchargeRate, y.surchargeRate);
}
static LogEntry entryAt(const FileLog& log, std::size_t i) { return logEntryOf(log.entries[i]); }

LogEntry logEntryOf(const FileEntry& compact) {
    LogEntry entry;
    entry.weekdayName.assign(compact.weekdayName, compact.weekdayLength);
    entry.monthName.assign(compact.monthName, compact.monthLength);
    entry.hour = compact.numbers[0];
    entry.minute = compact.numbers[1];
    entry.day = compact.numbers[2];
    entry.year = compact.numbers[3];
    entry.hoursOnLine = compact.numbers[4];
    entry.minutesOnLine = compact.numbers[5];
    entry.hourlyRate = compact.hourlyRate;
    entry.surchargeRate = compact.surchargeRate;
    return entry;
}

namespace {

std::vector<LogEntry> logEntriesOf(const FileLog& log) {
    std::vector<LogEntry> entries;
    entries.reserve(log.entries.size());
    for (const FileEntry& entry : log.entries) entries.push_back(logEntryOf(entry));
    return entries;
}

// The logs read whole into tables: walked in step where the three stand in
// date order, every entry counted by value otherwise.
void mergeTables(LogFileMerge& merge) {
    FileLog ours;
    FileLog base;
    FileLog theirs;
    readFileLog(merge.oursView, ours, true);
    readFileLog(merge.baseView, base, false);
    readFileLog(merge.theirsView, theirs, false);
    std::vector<std::size_t> places;
    // One log out of date order is enough to send all three to the merge by value.
    merge.way = ours.dated && base.dated && theirs.dated ? MergeWay::fromTables : MergeWay::byValue;
    if (merge.way == MergeWay::fromTables) {
        WalkedMerge walk;
        walkInStep(ours, base, theirs, walk);
        // A place is an index into ours, or an index into theirs with the theirsPlace bit set:
        // theirsPlace | 5 is entry 5 of theirs.
        places.assign(walk.merged.begin(), walk.merged.end());
        merge.conflicts = findConflicts(walk.changes);
    } else {
        // The merged list points into this vector and the next, so both must stay unchanged until
        // the pointers have become places.
        const std::vector<LogEntry> oursEntries = logEntriesOf(ours);
        const std::vector<LogEntry> theirsEntries = logEntriesOf(theirs);
        EntryMerge byValue;
        mergeEntriesByValue(oursEntries, logEntriesOf(base), theirsEntries, byValue);
        for (const LogEntry* entry : byValue.merged) {
            // An entry whose address lies inside ours' array came from ours; any other is taken as
            // one of theirs.
            const bool fromOurs = !oursEntries.empty() && entry >= oursEntries.data() &&
                                  entry < oursEntries.data() + oursEntries.size();
            places.push_back(fromOurs ? static_cast<std::size_t>(entry - oursEntries.data())
                                      : theirsPlace |
                                            static_cast<std::size_t>(entry - theirsEntries.data()));
        }
        merge.conflicts = std::move(byValue.conflicts);
    }
    // Assigning drops whatever the attempt in stretches may have left; the whole result goes into
    // this single stretch.
    merge.merged.assign(1, MergedStretch{});
    MergedStretch& merged = merge.merged.front();
    for (std::size_t place : places) {
        if (place & theirsPlace) {
            writeMergedLine(merged, entryAt(theirs, place & ~theirsPlace));
        } else if (ours.lines[place].writersForm) {
            // Only lines already in the writer's form are copied as bytes; other lines of ours are
            // formatted again from their entry.
            keepOursLine(merged, ours.lines[place].start, ours.lines[place].length);
        } else {
            writeMergedLine(merged, entryAt(ours, place));
        }
    }
}

// Bytes [from, to) of the log open in view, written on to out.
void copyBytes(const LogView& view, std::int64_t from, std::int64_t to, TextFile& out,
               std::string& room) {
    // Copies at most 1 MiB at a time: 2.5 MiB goes as 1, 1 and 0.5 when each read is full.
    constexpr std::size_t piece = 1 << 20;
    room.resize(piece);
    while (from < to) {
        const std::size_t want = to - from < static_cast<std::int64_t>(piece)
                                     ? static_cast<std::size_t>(to - from)
                                     : piece;
        const long got = readAt(view.fd, room.data(), want, from);
        if (got < 0) failSystemCall(errno, "read", view.name, view.name);
        // Without this stop, a file that ends before to would keep the loop running forever, as
        // from would no longer advance.
        if (got == 0) failFileOperation(100, "read", view.name);  // cut short behind us
        writeText(out, std::string_view(room.data(), static_cast<std::size_t>(got)));
        // Moves on by what was read, not by what was wanted, so a short read is simply continued.
        from += got;
    }
}

// A piece's from and to are offsets in ours' file when fromOurs is set, otherwise offsets in the
// text of its own stretch. The buffer is shared by all copies to save allocating it again.
void writeMerged(const LogFileMerge& merge, TextFile& out) {
    std::string room;
    for (const MergedStretch& stretch : merge.merged) {
        for (const MergedPiece& piece : stretch.pieces) {
            if (piece.fromOurs)
                copyBytes(merge.oursView, piece.from, piece.to, out, room);
            else
                writeText(out, std::string_view(stretch.text)
                                   .substr(static_cast<std::size_t>(piece.from),
                                           static_cast<std::size_t>(piece.to - piece.from)));
        }
    }
}

}  // namespace

void beginLogFileMerge(LogFileMerge& merge, std::string_view ours, std::string_view base,
                       std::string_view theirs, const MergeSideNames& names) {
    // The rewrite begins before ours is read, so its lock covers the reading as well as the later
    // replacement.
    beginRewrite(merge.rewrite, ours);
    openForReading(merge.oursFile, merge.rewrite);
    openLogView(merge.oursView, merge.oursFile);
    openLogView(merge.baseView, base);
    openLogView(merge.theirsView, theirs);
    // The names are changed before any merging starts, so that messages about lines carry them.
    if (!names.ours.empty()) merge.oursView.name = names.ours;
    if (!names.base.empty()) merge.baseView.name = names.base;
    if (!names.theirs.empty()) merge.theirsView.name = names.theirs;
    std::vector<EntryChange> changes;
    if (mergeInStretches(merge.oursView, merge.baseView, merge.theirsView, merge.merged, changes)) {
        merge.way = MergeWay::inStretches;
        merge.conflicts = findConflicts(changes);
    } else {
        mergeTables(merge);
    }
}

// The replacement is written completely before it takes ours' place. The views close only
// afterwards because writeMerged still copies from ours, and endRewrite comes last so the lock
// outlasts all other steps.
void finishLogFileMerge(LogFileMerge& merge) {
    TextFile merged;
    createReplacement(merged, merge.rewrite, sortPathBeside(merge.rewrite.name));
    writeMerged(merge, merged);
    replaceFile(merged, merge.rewrite);
    closeLogView(merge.oursView);
    closeLogView(merge.baseView);
    closeLogView(merge.theirsView);
    closeFile(merge.oursFile);
    endRewrite(merge.rewrite);
}

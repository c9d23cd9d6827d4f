#include "merge/file_merge.h"

#include <utility>

#include "merge/stream_merge.h"
#include "merge/table_merge.h"
#include "store/calendar.h"
#include "store/compact_entry.h"
#include "store/data_files.h"
#include "store/large_table.h"
#include "store/log_entries.h"
#include "store/log_file.h"
#include "store/table_load.h"

namespace {

// A log read whole into a table of compact entries.
struct FileLog {
    LargeTable<CompactEntry> entries;
    LargeTable<Real> keys;       // each entry's ordering key
    LargeTable<LineSpan> lines;  // where each stands, for ours
    bool dated = true;           // no key below the one before
};

// A log read twice over its parts (store/table_load.h): first to count
// each part's entries (and meet any damaged line), then to put each entry
// straight into its place in the log's table.
struct FileReading {
    FileLog* log = nullptr;
    std::vector<std::size_t> firsts;  // each part's first entry in the table
    std::vector<char> partsDated;     // each part in date order in itself
    bool lines = false;
};

void fillFilePart(LogPart& part, FileReading& reading, std::size_t index) {
    FileLog& log = *reading.log;
    std::size_t at = reading.firsts[index];
    const std::size_t end = reading.firsts[index + 1];
    bool dated = true;
    LogEntry entry;
    int month = 0;
    // As many entries as the count found: the same file, read again.
    while (at < end && readDatedPartEntry(part, entry, month)) {
        log.entries[at] = compactEntryOf(entry);
        if (reading.lines)
            log.lines[at] = {part.entryStart, static_cast<std::uint32_t>(part.entryLine.size()),
                             inWritersForm(part.entryLine, entry)};
        log.keys[at] = entryChronoKey(entry, month);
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
        while (readDatedPartEntry(part, entry, month)) {
        }
    });
    const std::size_t counted = partsReadWhole(view);
    std::vector<std::int64_t> counts(counted);
    for (std::size_t i = 0; i < counted; ++i) counts[i] = view.parts[i].entries;
    reading.firsts = firstSlots(counts);
    const std::size_t total = reading.firsts[counted];
    log.entries.resize(total);
    log.keys.resize(total);
    if (lines) log.lines.resize(total);
    reading.partsDated.assign(counted, 1);
    fillEveryPart(view, reading.firsts,
                  [&](LogPart& part, std::size_t index, std::size_t, std::size_t) {
                      fillFilePart(part, reading, index);
                      return true;
                  });
    partsInLog(view);
    // In order within each part, and from each part to the next.
    log.dated = true;
    for (std::size_t i = 0; i < counted; ++i) {
        if (!reading.partsDated[i]) log.dated = false;
        const std::size_t first = reading.firsts[i];
        if (first > 0 && first < reading.firsts[i + 1] && log.keys[first] < log.keys[first - 1])
            log.dated = false;
    }
}

TableSide<CompactEntry> sideOf(const FileLog& log) {
    return tableSide(log.entries.data(), log.keys.data(), log.entries.size());
}

std::vector<LogEntry> logEntriesOf(const FileLog& log) {
    std::vector<LogEntry> entries;
    entries.reserve(log.entries.size());
    for (const CompactEntry& entry : log.entries) entries.push_back(entryFromCompact(entry));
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
    TableMerge decided;
    merge.way = ours.dated && base.dated && theirs.dated ? MergeWay::fromTables : MergeWay::byValue;
    if (merge.way == MergeWay::fromTables)
        walkTables(sideOf(ours), sideOf(base), sideOf(theirs), decided);
    else
        countByValue(logEntriesOf(ours), logEntriesOf(base), logEntriesOf(theirs), decided);
    merge.conflicts = findConflicts(decided.changes);
    merge.merged = LogPieces{};
    for (std::size_t place : decided.merged) {
        if (place & theirsPlace) {
            addNewLine(merge.merged, entryFromCompact(theirs.entries[place & ~theirsPlace]));
        } else if (const LineSpan& line = ours.lines[place]; line.writersForm) {
            keepOldBytes(merge.merged, line.start, line.start + line.length);
        } else {
            addNewLine(merge.merged, entryFromCompact(ours.entries[place]));
        }
    }
}

}  // namespace

void beginLogFileMerge(LogFileMerge& merge, std::string_view ours, std::string_view base,
                       std::string_view theirs, const MergeSideNames& names) {
    beginRewrite(merge.rewrite, ours);
    openForReading(merge.oursFile, merge.rewrite);
    openLogView(merge.oursView, merge.oursFile);
    openLogView(merge.baseView, base);
    openLogView(merge.theirsView, theirs);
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

void finishLogFileMerge(LogFileMerge& merge) {
    TextFile merged;
    createReplacement(merged, merge.rewrite, sortPathBeside(merge.rewrite.name));
    writePieces(merge.merged, merge.oursView.fd, merge.oursView.name, merged);
    replaceFile(merged, merge.rewrite);
    closeLogView(merge.oursView);
    closeLogView(merge.baseView);
    closeLogView(merge.theirsView);
    closeFile(merge.oursFile);
    endRewrite(merge.rewrite);
}

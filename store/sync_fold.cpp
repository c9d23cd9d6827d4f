#include "store/sync_fold.h"
#include "store/data_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

#include "store/browser_row.h"
#include "store/entry_values.h"
#include "store/file_names.h"
#include "store/file_system.h"
#include "store/journal.h"
#include "store/log_entries.h"
#include "store/log_entry.h"
#include "store/log_file.h"
#include "store/log_fold.h"
#include "store/log_scan.h"
#include "store/parallel.h"
#include "store/synced_order.h"
#include "store/text_file.h"

namespace {

// ---- What is said as the program ends.

std::string* endNotes = nullptr;

void sayAtEnd(const std::string& text) {
    if (endNotes == nullptr) {
        endNotes = new std::string;
        std::atexit([] { std::fputs(endNotes->c_str(), stderr); });
    }
    *endNotes += text;
}

// ---- The journals of the folder.

struct FolderJournal {
    std::string machine;
    std::string path;
};

// The journals in the folder, by machine. The folder is listed as a name's
// letter case is matched, outside the fault plan.
std::vector<FolderJournal> journalsIn(const SyncedDirectory& directory) {
    std::vector<FolderJournal> journals;
    DIR* folder = ::opendir(directory.setting.folder.c_str());
    if (folder == nullptr) {
        int error = errno;
        failSystemCall(error, "openFolder", directory.setting.folder, directory.setting.folder);
    }
    while (dirent* item = ::readdir(folder)) {
        std::string machine;
        if (journalMachineOf(item->d_name, machine))
            journals.push_back({machine, directory.setting.folder + "/" + item->d_name});
    }
    ::closedir(folder);
    std::sort(journals.begin(), journals.end(),
              [](const FolderJournal& a, const FolderJournal& b) { return a.machine < b.machine; });
    // Two spellings of one journal: the first is taken.
    journals.erase(std::unique(journals.begin(), journals.end(),
                               [](const FolderJournal& a, const FolderJournal& b) {
                                   return a.machine == b.machine;
                               }),
                   journals.end());
    return journals;
}

std::int64_t sizeOf(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_size;
}

std::uint64_t sequenceOf(std::string_view id) {
    std::string machine;
    std::uint64_t sequence = 0;
    splitEntryId(id, machine, sequence);
    return sequence;
}

std::string_view machineOf(std::string_view id) { return id.substr(0, machineIdLength); }

// Checks what a journal's line may hold in that journal: its header names
// its machine, and its entries are its machine's, numbered upwards.
void checkLine(const FolderJournal& journal, const JournalLine& line, std::int64_t number,
               std::uint64_t& sequence) {
    if (line.kind == JournalKind::header && line.machine != journal.machine)
        endAtDamagedJournal(journal.path, number, "the header of another machine's journal");
    if (line.kind != JournalKind::added) return;
    if (machineOf(line.id) != journal.machine)
        endAtDamagedJournal(journal.path, number, "an entry of another machine");
    if (line.sequence <= sequence)
        endAtDamagedJournal(journal.path, number, "an entry number out of order");
    sequence = line.sequence;
}

// Reads a journal whole and checks its lines.
void readWholeJournal(const FolderJournal& journal, JournalReading& reading,
                      std::uint64_t& sequence) {
    readJournal(journal.path, 0, 0, -1, reading);
    sequence = 0;
    for (std::size_t i = 0; i < reading.lines.size(); ++i)
        checkLine(journal, reading.lines[i], static_cast<std::int64_t>(i) + 1, sequence);
}

// This machine's journal read whole; a last line it left unfinished (the
// crash of a write never flushed) is cut off, being in no log.
void readOwnJournal(const SyncedDirectory& directory, JournalReading& reading,
                    std::uint64_t& sequence) {
    const FolderJournal own{directory.setting.machine,
                            journalPath(directory, directory.setting.machine)};
    readWholeJournal(own, reading, sequence);
    if (reading.cutShort) {
        cutJournal(own.path, reading.end);
        reading.cutShort = false;
        reading.size = reading.end;
    }
}

std::uint64_t generationOf(const JournalReading& reading) {
    return reading.lines.empty() ? 1 : reading.lines.front().generation;
}

// ---- The log.

void readLog(const Rewrite& rewrite, std::vector<LogEntry>& entries) {
    entries.clear();
    if (!rewrite.exists) return;
    TextFile log;
    openForReading(log, rewrite);
    LogView view;
    openLogView(view, log);
    readLogEntries(view, entries);
    closeLogView(view);
    closeFile(log);
}

// The writer's lines of entries, formatted over the cores a part at a
// time: texts[i] holds part i's lines.
constexpr std::size_t linesAPart = 1 << 14;

std::vector<std::string> writersLines(const std::vector<const LogEntry*>& entries) {
    std::vector<std::string> texts((entries.size() + linesAPart - 1) / linesAPart);
    forEachPart(texts.size(), usableCores(), [&](std::size_t part) {
        const std::size_t to = std::min(entries.size(), (part + 1) * linesAPart);
        std::string& text = texts[part];
        text.reserve((to - part * linesAPart) * 64);
        for (std::size_t i = part * linesAPart; i < to; ++i) appendLogLine(text, *entries[i]);
    });
    return texts;
}

// Whether the log holds the writer's lines of entries and nothing else.
bool holdsExactly(const Rewrite& rewrite, const std::vector<const LogEntry*>& entries) {
    if (!rewrite.exists) return entries.empty();
    const std::vector<std::string> expected = writersLines(entries);
    TextFile log;
    openForReading(log, rewrite);
    std::vector<char> bytes(1 << 16);
    std::size_t part = 0;
    std::size_t at = 0;  // in expected[part]
    bool same = true;
    while (same) {
        const std::size_t got = readBytes(log.fd, bytes.data(), bytes.size(), log.name, log.path);
        if (got == 0) break;
        for (std::size_t done = 0; same && done < got;) {
            while (part < expected.size() && at == expected[part].size()) {
                ++part;
                at = 0;
            }
            if (part == expected.size()) {
                same = false;
                break;
            }
            const std::size_t length = std::min(got - done, expected[part].size() - at);
            same = expected[part].compare(at, length, bytes.data() + done, length) == 0;
            at += length;
            done += length;
        }
    }
    closeFile(log);
    while (part < expected.size() && at == expected[part].size()) {
        ++part;
        at = 0;
    }
    return same && part == expected.size();
}

// Writes entries as the log, through its rewrite (SORTFILE.DAT beside it);
// no entries erase it. The rewrite is looked at afresh after.
void writeLog(SyncedDirectory& directory, Rewrite& rewrite,
              const std::vector<const LogEntry*>& entries) {
    RateSettings settings;
    settings.dataDirectory = directory.dataDirectory;
    if (entries.empty()) {
        eraseRewriteTarget(rewrite, sortPath(settings));
    } else {
        const std::vector<std::string> texts = writersLines(entries);
        TextFile sorted;
        createReplacement(sorted, rewrite, sortPath(settings));
        for (const std::string& text : texts) writeText(sorted, text);
        replaceFile(sorted, rewrite);
    }
    const std::string name = rewrite.name;
    lookBeforeRewrite(rewrite, name);
}

void writeLog(SyncedDirectory& directory, Rewrite& rewrite, const std::vector<LogEntry>& entries) {
    std::vector<const LogEntry*> pointers(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) pointers[i] = &entries[i];
    writeLog(directory, rewrite, pointers);
}

// current less removed (each the last entry of its value) with added in the
// synced order; removedCount gets how many went.
std::vector<const LogEntry*> changedPlaces(const std::vector<LogEntry>& current,
                                           const std::vector<LogEntry>& removed,
                                           const std::vector<LogEntry>& added, int& removedCount) {
    const std::vector<char> gone = lastEqualEntries(current, removed);
    std::vector<const LogEntry*> kept;
    kept.reserve(current.size());
    removedCount = 0;
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (gone[i])
            ++removedCount;
        else
            kept.push_back(&current[i]);
    }
    std::vector<const LogEntry*> comers;
    comers.reserve(added.size());
    for (const LogEntry& entry : added) comers.push_back(&entry);
    return placeInSyncedOrder(kept, comers);
}

std::vector<LogEntry> changedEntries(const std::vector<LogEntry>& current,
                                     const std::vector<LogEntry>& removed,
                                     const std::vector<LogEntry>& added, int& removedCount) {
    std::vector<LogEntry> changed;
    const std::vector<const LogEntry*> placed =
        changedPlaces(current, removed, added, removedCount);
    changed.reserve(placed.size());
    for (const LogEntry* entry : placed) changed.push_back(*entry);
    return changed;
}

std::vector<LogEntry> entriesOf(const std::vector<const LogEntry*>& pointers) {
    std::vector<LogEntry> entries;
    entries.reserve(pointers.size());
    for (const LogEntry* entry : pointers) entries.push_back(*entry);
    return entries;
}

void notePositions(SyncedDirectory& directory) {
    const std::string own = journalPath(directory, directory.setting.machine);
    JournalPosition& position = positionOf(directory.positions, directory.setting.machine);
    position.offset = sizeOf(own);
    directory.positions.folder = directory.setting.folder;
    directory.positions.log = logFactsOf(directory.logPath);
    writeSyncPositions(directory.dataDirectory, directory.positions);
    directory.positionsKnown = true;
}

std::string ownHeader(const SyncedDirectory& directory) {
    const JournalPosition* own = findPosition(directory.positions, directory.setting.machine);
    return journalHeader(directory.setting.machine, own != nullptr ? own->generation : 1, 0);
}

void appendOwn(SyncedDirectory& directory, const std::string& lines, std::int64_t count) {
    if (lines.empty()) return;
    appendToJournal(journalPath(directory, directory.setting.machine), ownHeader(directory), lines);
    JournalPosition& own = positionOf(directory.positions, directory.setting.machine);
    // The header, when this was the journal's first write.
    if (own.lines == 0) ++own.lines;
    own.lines += count;
    for (std::size_t at = 0; at < lines.size();) {
        if (lines[at] == '+') ++own.added;
        if (lines[at] == '-') ++own.removed;
        const std::size_t feed = lines.find('\n', at);
        if (feed == std::string::npos) break;
        at = feed + 1;
    }
}

// The entries added and the deletes among lines [from, to) of a reading.
void countKinds(const JournalReading& reading, std::size_t from, std::size_t to,
                JournalPosition& position) {
    position.added = 0;
    position.removed = 0;
    for (std::size_t i = from; i < to && i < reading.lines.size(); ++i) {
        if (reading.lines[i].kind == JournalKind::added) ++position.added;
        if (reading.lines[i].kind == JournalKind::removed) ++position.removed;
    }
}

// ---- Counting entries by value.

using Counts = std::unordered_map<std::string, std::int64_t>;

// The ids of the entries alive of each value, for the ids of deletes.
struct LiveIds {
    std::unordered_map<LogEntry, std::vector<std::string>, EntryHash, SameEntry> byValue;
};

// The id a delete of an entry of that value names: of the entries alive
// with it, the one last in the ids' order, so that two machines deleting one
// of two equal entries name the same.
bool takeId(LiveIds& ids, const LogEntry& entry, std::string& id) {
    auto found = ids.byValue.find(entry);
    if (found == ids.byValue.end() || found->second.empty()) return false;
    std::vector<std::string>& candidates = found->second;
    auto last =
        std::max_element(candidates.begin(), candidates.end(),
                         [](const std::string& a, const std::string& b) { return idBefore(a, b); });
    id = *last;
    candidates.erase(last);
    return true;
}

// ---- The other machines' new lines.

// An entry added, as its journal's reading holds it.
struct Addition {
    std::string_view id;
    const LogEntry* entry = nullptr;
};
struct Removal {
    std::string id;
    LogEntry entry;
    std::string deleter;
};

struct Batch {
    std::deque<JournalReading> readings;  // what the additions point into
    std::vector<Addition> additions;
    std::vector<Removal> removals;
    std::vector<JournalPosition> positions;  // each journal's, after the batch
    std::vector<char> entryLines;            // the journal brought entry lines
    bool advanced = false;
};

// The whole lines of the other journals that this machine has not applied.
void collectBatch(const SyncedDirectory& directory, Batch& batch) {
    for (const FolderJournal& journal : journalsIn(directory)) {
        if (journal.machine == directory.setting.machine) continue;
        const JournalPosition* known = findPosition(directory.positions, journal.machine);
        JournalPosition next = known != nullptr ? *known : JournalPosition{};
        next.machine = journal.machine;
        const std::int64_t size = sizeOf(journal.path);
        if (size == next.offset) continue;
        JournalReading& reading = batch.readings.emplace_back();
        std::size_t first = 0;
        if (next.offset > 0) {
            JournalLine header;
            if (!readJournalHeader(journal.path, header) || header.generation < next.generation ||
                (header.generation == next.generation && size < next.offset))
                endAtDamagedJournal(journal.path, next.lines,
                                    "the journal is shorter than when this machine applied it");
            if (header.generation > next.generation) {
                // Compacted: what its generation starts with was applied here
                // before, in the lines it came from.
                readJournal(journal.path, 0, 0, -1, reading);
                first = static_cast<std::size_t>(1 + header.number);
                if (first > reading.lines.size())
                    endAtDamagedJournal(journal.path, reading.lineCount,
                                        "fewer lines than its header says were compacted");
                next.generation = header.generation;
                countKinds(reading, 0, first, next);
            } else {
                readJournal(journal.path, next.offset, next.lines, -1, reading);
            }
        } else {
            readJournal(journal.path, 0, 0, -1, reading);
        }
        bool entries = false;
        std::uint64_t sequence = next.sequence;
        batch.additions.reserve(batch.additions.size() + reading.lines.size());
        for (std::size_t i = first; i < reading.lines.size(); ++i) {
            JournalLine& line = reading.lines[i];
            const std::int64_t number =
                reading.lineCount - static_cast<std::int64_t>(reading.lines.size() - i) + 1;
            checkLine(journal, line, number, sequence);
            if (line.kind == JournalKind::header) next.generation = line.generation;
            if (line.kind == JournalKind::added) ++next.added;
            if (line.kind == JournalKind::removed) ++next.removed;
            if (line.kind == JournalKind::added) {
                batch.additions.push_back({line.id, &line.entry});
                entries = true;
            } else if (line.kind == JournalKind::removed) {
                batch.removals.push_back(
                    {std::string(line.id), std::move(line.entry), journal.machine});
                entries = true;
            }
        }
        next.sequence = sequence;
        if (reading.end == next.offset && next.generation == (known ? known->generation : 1))
            continue;
        next.offset = reading.end;
        next.lines = reading.lineCount;
        batch.positions.push_back(next);
        batch.entryLines.push_back(entries);
        batch.advanced = true;
    }
}

struct Conflict {
    Removal removal;
    std::string firstDeleter;
};

// What a batch does to the log, deciding deletes by id: a delete already
// applied removes nothing; a delete of an entry not yet come keeps it out.
struct BatchEffect {
    std::vector<const LogEntry*> added;
    std::vector<LogEntry> removed;
    std::vector<Conflict> conflicts;
};

void decideBatch(const SyncPositions& positions, Batch& batch,
                 std::unordered_map<std::string, std::string>& deleted, BatchEffect& effect) {
    // The entries of the batch that a delete of the batch names.
    std::unordered_map<std::string, std::size_t> addedAt;
    if (!batch.removals.empty()) {
        for (const Removal& removal : batch.removals) addedAt.emplace(removal.id, SIZE_MAX);
        for (std::size_t i = 0; i < batch.additions.size(); ++i)
            if (auto at = addedAt.find(std::string(batch.additions[i].id)); at != addedAt.end()) at->second = i;
    }
    std::vector<char> cancelled(batch.additions.size(), 0);
    effect.added.reserve(batch.additions.size());
    for (const Removal& removal : batch.removals) {
        auto found = deleted.find(removal.id);
        if (found != deleted.end()) {
            if (found->second != removal.deleter)
                effect.conflicts.push_back({removal, found->second});
            continue;
        }
        deleted.emplace(removal.id, removal.deleter);
        if (auto at = addedAt.find(removal.id); at != addedAt.end() && at->second != SIZE_MAX) {
            cancelled[at->second] = 1;
            continue;
        }
        const JournalPosition* owner = findPosition(positions, machineOf(removal.id));
        if (owner != nullptr && sequenceOf(removal.id) <= owner->sequence)
            effect.removed.push_back(removal.entry);
    }
    for (std::size_t i = 0; i < batch.additions.size(); ++i)
        if (!cancelled[i] && (deleted.empty() || deleted.count(std::string(batch.additions[i].id)) == 0))
            effect.added.push_back(batch.additions[i].entry);
}

// ---- An entry corrected two ways.

std::string entryRow(const LogEntry& entry) {
    std::string row = browserRow(entry);
    row.erase(row.find_last_not_of(' ') + 1);
    row.erase(0, row.find_first_not_of(' '));
    return row;
}

std::string machineLabel(const SyncedDirectory& directory, const std::string& machine) {
    return machine == directory.setting.machine ? "this machine" : "machine " + machine;
}

// The entries of machine's journal of the stamp of base that the log holds
// and no delete took: what that machine put in base's place.
std::vector<LogEntry> replacementsBy(const SyncedDirectory& directory, const std::string& machine,
                                     const LogEntry& base, const Counts& logCounts) {
    std::vector<LogEntry> replacements;
    JournalReading reading;
    readJournal(journalPath(directory, machine), 0, 0, -1, reading);
    for (const JournalLine& line : reading.lines) {
        if (line.kind != JournalKind::added || !sameStamp(line.entry, base)) continue;
        if (directory.positions.deleted.count(std::string(line.id)) != 0) continue;
        if (logCounts.count(syncedText(line.entry)) == 0) continue;
        replacements.push_back(line.entry);
    }
    return replacements;
}

void sayConflicts(const SyncedDirectory& directory, const std::vector<Conflict>& conflicts,
                  const std::vector<LogEntry>& log) {
    if (conflicts.empty()) return;
    Counts logCounts;
    for (const LogEntry& entry : log) ++logCounts[syncedText(entry)];
    for (const Conflict& conflict : conflicts) {
        // This machine's correction first, as merge names ours first.
        std::string first = conflict.firstDeleter;
        std::string second = conflict.removal.deleter;
        if (second == directory.setting.machine) std::swap(first, second);
        const LogEntry& base = conflict.removal.entry;
        const std::vector<LogEntry> ours = replacementsBy(directory, first, base, logCounts);
        const std::vector<LogEntry> theirs = replacementsBy(directory, second, base, logCounts);
        if (ours.empty() || theirs.empty()) continue;
        std::string line =
            "marlek: conflict: \"" + entryRow(base) + "\" corrected two ways, both kept: ";
        for (const auto& [entries, machine] : {std::pair{&ours, first}, std::pair{&theirs, second}})
            for (const LogEntry& entry : *entries) {
                if (line.back() == ')') line += ", ";
                line += "\"" + entryRow(entry) + "\" (" + machineLabel(directory, machine) + ")";
            }
        sayAtEnd(line + "\n");
    }
}

void foldNewLines(SyncedDirectory& directory, Rewrite& rewrite, FoldOutcome& outcome) {
    Batch batch;
    collectBatch(directory, batch);
    if (!batch.advanced) return;
    BatchEffect effect;
    decideBatch(directory.positions, batch, directory.positions.deleted, effect);
    // Before the log changes, this machine's journal says how far it applied
    // the others: a crash before the rewrite finds it there, and the other
    // machines learn what they may compact.
    std::string applied;
    for (std::size_t i = 0; i < batch.positions.size(); ++i)
        if (batch.entryLines[i])
            applied += appliedLine(batch.positions[i].machine, batch.positions[i].generation,
                                   batch.positions[i].offset);
    appendOwn(
        directory, applied,
        static_cast<std::int64_t>(std::count(batch.entryLines.begin(), batch.entryLines.end(), 1)));
    std::vector<LogEntry> log;
    if (!effect.added.empty() || !effect.removed.empty()) {
        RateSettings settings;
        settings.dataDirectory = directory.dataDirectory;
        int removed = 0;
        if (foldIntoLog(rewrite, settings, effect.removed, effect.added, removed)) {
            const std::string name = rewrite.name;
            lookBeforeRewrite(rewrite, name);
        } else {
            // Out of date order: placed one by one, the whole log read.
            readLog(rewrite, log);
            log = changedEntries(log, effect.removed, entriesOf(effect.added), removed);
            writeLog(directory, rewrite, log);
        }
        outcome.added += static_cast<int>(effect.added.size());
        outcome.removed += removed;
        outcome.rewritten = true;
    }
    if (!effect.conflicts.empty() && log.empty()) readLog(rewrite, log);
    for (const JournalPosition& position : batch.positions)
        positionOf(directory.positions, position.machine) = position;
    notePositions(directory);
    sayConflicts(directory, effect.conflicts, log);
}

// ---- The journals replayed whole: a join, a log changed by hand.

// The lines of a journal that count, [0, upTo) of its reading.
struct ReplayedJournal {
    std::string machine;
    const JournalReading* reading = nullptr;
    std::size_t upTo = 0;
};

struct Replay {
    std::map<std::string, JournalReading> readings;  // by machine
    std::vector<ReplayedJournal> journals;           // in the order replayed
    std::unordered_map<std::string, std::string> deleted;
};

void replayLines(Replay& replay, const std::string& machine, const JournalReading& reading,
                 std::size_t upTo) {
    upTo = std::min(upTo, reading.lines.size());
    replay.journals.push_back({machine, &reading, upTo});
    for (std::size_t i = 0; i < upTo; ++i)
        if (reading.lines[i].kind == JournalKind::removed)
            replay.deleted.emplace(reading.lines[i].id, machine);
}

// An id by its number, for a walk in step with a journal's entries, whose
// numbers go up.
struct NumberedId {
    std::uint64_t sequence = 0;
    std::string_view id;
};

std::map<std::string_view, std::vector<NumberedId>> deletedByMachine(const Replay& replay) {
    std::map<std::string_view, std::vector<NumberedId>> byMachine;
    for (const auto& [id, deleter] : replay.deleted) {
        std::string machine;
        std::uint64_t sequence = 0;
        if (splitEntryId(id, machine, sequence)) byMachine[machineOf(id)].push_back({sequence, id});
    }
    for (auto& [machine, ids] : byMachine)
        std::sort(ids.begin(), ids.end(),
                  [](const NumberedId& a, const NumberedId& b) { return a.sequence < b.sequence; });
    return byMachine;
}

// The entries the journals keep alive, in the order replayed; for each of
// marked (lines of the replay, in its order) its place among them, or
// SIZE_MAX when it is none of them.
std::vector<const JournalLine*> aliveLines(const Replay& replay,
                                           const std::vector<const JournalLine*>& marked,
                                           std::vector<std::size_t>& markedAt) {
    const auto deleted = deletedByMachine(replay);
    static const std::vector<NumberedId> none;
    std::vector<const JournalLine*> alive;
    markedAt.assign(marked.size(), SIZE_MAX);
    std::size_t next = 0;
    for (const ReplayedJournal& journal : replay.journals) {
        auto found = deleted.find(journal.machine);
        const std::vector<NumberedId>& ids = found != deleted.end() ? found->second : none;
        std::size_t id = 0;
        for (std::size_t i = 0; i < journal.upTo; ++i) {
            const JournalLine& line = journal.reading->lines[i];
            bool isMarked = next < marked.size() && marked[next] == &line;
            if (isMarked) ++next;
            if (line.kind != JournalKind::added) continue;
            while (id < ids.size() && ids[id].sequence < line.sequence) ++id;
            bool gone = false;
            for (std::size_t same = id; same < ids.size() && ids[same].sequence == line.sequence;
                 ++same)
                gone = gone || ids[same].id == line.id;
            if (gone) continue;
            if (isMarked) markedAt[next - 1] = alive.size();
            alive.push_back(&line);
        }
    }
    return alive;
}

// Whether an entry of that id was added in the lines replayed.
struct AddedIds {
    std::map<std::string_view, std::vector<NumberedId>> byMachine;
    bool made = false;
};

bool addedInReplay(const Replay& replay, AddedIds& added, std::string_view id) {
    if (!added.made) {
        for (const ReplayedJournal& journal : replay.journals) {
            std::vector<NumberedId>& ids = added.byMachine[journal.machine];
            for (std::size_t i = 0; i < journal.upTo; ++i) {
                const JournalLine& line = journal.reading->lines[i];
                if (line.kind == JournalKind::added) ids.push_back({line.sequence, line.id});
            }
        }
        added.made = true;
    }
    std::string machine;
    std::uint64_t sequence = 0;
    if (!splitEntryId(id, machine, sequence)) return false;
    auto found = added.byMachine.find(machineOf(id));
    if (found == added.byMachine.end()) return false;
    const std::vector<NumberedId>& ids = found->second;
    auto at = std::lower_bound(ids.begin(), ids.end(), sequence,
                               [](const NumberedId& a, std::uint64_t b) { return a.sequence < b; });
    for (; at != ids.end() && at->sequence == sequence; ++at)
        if (at->id == id) return true;
    return false;
}

std::vector<const LogEntry*> entriesOfLines(const std::vector<const JournalLine*>& lines) {
    std::vector<const LogEntry*> entries(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) entries[i] = &lines[i]->entry;
    return entries;
}

std::vector<const LogEntry*> pointersTo(const std::vector<LogEntry>& entries) {
    std::vector<const LogEntry*> pointers(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) pointers[i] = &entries[i];
    return pointers;
}

// The bytes of the entries in the writer's form, line ends and all, counted
// over the cores.
std::int64_t writersBytesOf(const std::vector<LogEntry>& entries) {
    constexpr std::size_t partLength = 1 << 15;
    const std::size_t parts = (entries.size() + partLength - 1) / partLength;
    std::vector<std::int64_t> sums(parts, 0);
    forEachPart(parts, usableCores(), [&](std::size_t part) {
        std::string text;
        const std::size_t to = std::min(entries.size(), (part + 1) * partLength);
        for (std::size_t i = part * partLength; i < to; ++i) {
            text.clear();
            appendLogLine(text, entries[i]);
            sums[part] += static_cast<std::int64_t>(text.size());
        }
    });
    std::int64_t sum = 0;
    for (std::int64_t part : sums) sum += part;
    return sum;
}

// Whether the writer writes the two entries alike: at once when they hold
// the same fields, through their text otherwise.
bool writtenAlike(const LogEntry& a, const LogEntry& b, std::string& roomA, std::string& roomB) {
    if (a.weekdayName == b.weekdayName && a.monthName == b.monthName && a.hour == b.hour &&
        a.minute == b.minute && a.day == b.day && a.year == b.year &&
        a.hoursOnLine == b.hoursOnLine && a.minutesOnLine == b.minutesOnLine &&
        std::memcmp(&a.hourlyRate, &b.hourlyRate, sizeof a.hourlyRate) == 0 &&
        std::memcmp(&a.surchargeRate, &b.surchargeRate, sizeof a.surchargeRate) == 0)
        return true;
    roomA.clear();
    roomB.clear();
    appendLogLine(roomA, a);
    appendLogLine(roomB, b);
    return roomA == roomB;
}

// The journal's lines that add entries under this machine's next numbers
// after sequence, made over the cores a part at a time, as addedLine makes
// each.
std::string addedLines(const std::string& machine, std::uint64_t sequence,
                       const std::vector<const LogEntry*>& entries) {
    std::vector<std::string> texts((entries.size() + linesAPart - 1) / linesAPart);
    forEachPart(texts.size(), usableCores(), [&](std::size_t part) {
        const std::size_t to = std::min(entries.size(), (part + 1) * linesAPart);
        std::string& text = texts[part];
        text.reserve((to - part * linesAPart) * 96);
        for (std::size_t i = part * linesAPart; i < to; ++i) {
            text += "+ ";
            text += machine;
            text += ':';
            text += std::to_string(sequence + i + 1);
            text += ' ';
            appendLogLine(text, *entries[i]);
        }
    });
    std::size_t length = 0;
    for (const std::string& text : texts) length += text.size();
    std::string lines;
    lines.reserve(length);
    for (const std::string& text : texts) lines += text;
    return lines;
}

void joinInto(SyncedDirectory& directory, Rewrite& rewrite, FoldOutcome& outcome) {
    const std::string& own = directory.setting.machine;
    Replay replay;
    SyncPositions positions;
    positions.folder = directory.setting.folder;
    for (const FolderJournal& journal : journalsIn(directory)) {
        JournalReading& reading = replay.readings[journal.machine];
        std::uint64_t sequence = 0;
        if (journal.machine == own)
            readOwnJournal(directory, reading, sequence);
        else
            readWholeJournal(journal, reading, sequence);
        replayLines(replay, journal.machine, reading, reading.lines.size());
        JournalPosition position{journal.machine, generationOf(reading), reading.end,
                                 reading.lineCount, sequence};
        countKinds(reading, 0, reading.lines.size(), position);
        positions.journals.push_back(position);
    }
    std::sort(
        positions.journals.begin(), positions.journals.end(),
        [](const JournalPosition& a, const JournalPosition& b) { return a.machine < b.machine; });
    positions.deleted = replay.deleted;
    directory.positions = positions;

    std::vector<LogEntry> log;
    readLog(rewrite, log);
    std::vector<std::size_t> unused;
    const std::vector<const JournalLine*> alive = aliveLines(replay, {}, unused);
    EntryValues values;
    numberValues(entriesOfLines(alive), pointersTo(log), values);
    // What the log holds and the journals lack is this machine's to journal;
    // what they hold and it lacks comes in.
    std::vector<std::int64_t> journaled = valueCounts(values.ofFirst, values.count);
    std::vector<const LogEntry*> unjournaled;
    for (std::size_t i = 0; i < log.size(); ++i) {
        std::int64_t& left = journaled[values.ofSecond[i]];
        if (left > 0)
            --left;
        else
            unjournaled.push_back(&log[i]);
    }
    JournalPosition& ownPosition = positionOf(directory.positions, own);
    std::string lines = addedLines(own, ownPosition.sequence, unjournaled);
    ownPosition.sequence += unjournaled.size();
    auto count = static_cast<std::int64_t>(unjournaled.size());
    outcome.journaled += static_cast<int>(unjournaled.size());
    std::vector<std::int64_t> inLog = valueCounts(values.ofSecond, values.count);
    std::vector<LogEntry> missing;
    for (std::size_t i = 0; i < alive.size(); ++i) {
        std::int64_t& left = inLog[values.ofFirst[i]];
        if (left > 0)
            --left;
        else
            missing.push_back(alive[i]->entry);
    }
    for (const JournalPosition& position : directory.positions.journals)
        if (position.machine != own && position.offset > 0) {
            lines += appliedLine(position.machine, position.generation, position.offset);
            ++count;
        }
    appendOwn(directory, lines, count);

    // A log in the synced order already is not copied to be put in it.
    std::vector<LogEntry> sorted;
    if (!inSyncedOrderWithinMinutes(log)) {
        sorted = log;
        sortWithinMinutes(sorted);
    }
    int removed = 0;
    const std::vector<const LogEntry*> joined =
        changedPlaces(sorted.empty() ? log : sorted, {}, missing, removed);
    // Every line in the writer's form, as every other machine writes it.
    bool same =
        joined.size() == log.size() && writersBytesOf(log) == logFactsOf(directory.logPath).size;
    std::string roomA;
    std::string roomB;
    for (std::size_t i = 0; same && i < log.size(); ++i)
        same = writtenAlike(*joined[i], log[i], roomA, roomB);
    if (!same) {
        writeLog(directory, rewrite, joined);
        outcome.rewritten = true;
    }
    outcome.added += static_cast<int>(missing.size());
    notePositions(directory);
}

// The log against what the journals make of it, after a crash or a change
// by hand (see the header).
void reconcile(SyncedDirectory& directory, Rewrite& rewrite, FoldOutcome& outcome) {
    const std::string& own = directory.setting.machine;
    const SyncPositions before = directory.positions;
    Replay replay;
    std::uint64_t ownSequence = 0;
    JournalReading& ownReading = replay.readings[own];
    readOwnJournal(directory, ownReading, ownSequence);
    const JournalPosition* ownBefore = findPosition(before, own);
    const std::int64_t ownApplied = ownBefore != nullptr ? ownBefore->offset : 0;
    if (ownReading.size < ownApplied)
        endAtDamagedJournal(journalPath(directory, own), ownReading.lineCount,
                            "the journal is shorter than this machine wrote it");

    // How far the others were applied: as MARLEK.POS says, or further where
    // this machine's journal says a fold began.
    std::map<std::string, JournalPosition> targets;
    for (const JournalPosition& position : before.journals)
        if (position.machine != own) targets[position.machine] = position;
    for (const JournalLine& line : ownReading.lines) {
        if (line.kind != JournalKind::applied) continue;
        JournalPosition& target = targets[std::string(line.machine)];
        target.machine = line.machine;
        if (line.generation > target.generation ||
            (line.generation == target.generation && line.number > target.offset)) {
            target.generation = line.generation;
            target.offset = line.number;
        }
    }

    // The lines applied before (by MARLEK.POS) are done; those after it, up
    // to the targets, may or may not have reached the log.
    std::vector<const JournalLine*> pending;
    for (const JournalLine& line : ownReading.lines)
        if (line.start >= ownApplied) pending.push_back(&line);
    replayLines(replay, own, ownReading, ownReading.lines.size());
    SyncPositions after;
    after.folder = before.folder;
    for (const FolderJournal& journal : journalsIn(directory)) {
        if (journal.machine == own) continue;
        JournalReading& reading = replay.readings[journal.machine];
        std::uint64_t sequence = 0;
        readWholeJournal(journal, reading, sequence);
        auto found = targets.find(journal.machine);
        JournalPosition target = found != targets.end() ? found->second : JournalPosition{};
        const std::uint64_t generation = generationOf(reading);
        std::size_t upTo = 0;
        if (generation > target.generation) {
            upTo = std::min(reading.lines.size(),
                            static_cast<std::size_t>(1 + reading.lines.front().number));
        } else {
            while (upTo < reading.lines.size() && reading.lines[upTo].start < target.offset) ++upTo;
        }
        const JournalPosition* applied = findPosition(before, journal.machine);
        for (std::size_t i = 0; i < upTo; ++i)
            if (applied == nullptr || applied->generation != generation ||
                reading.lines[i].start >= applied->offset)
                pending.push_back(&reading.lines[i]);
        replayLines(replay, journal.machine, reading, upTo);
        JournalPosition position;
        position.machine = journal.machine;
        position.generation = generation;
        position.offset = upTo < reading.lines.size() ? reading.lines[upTo].start : reading.end;
        position.lines = static_cast<std::int64_t>(upTo);
        std::uint64_t highest = 0;
        for (std::size_t i = 0; i < upTo; ++i)
            if (reading.lines[i].kind == JournalKind::added)
                highest = std::max(highest, sequenceOf(reading.lines[i].id));
        position.sequence = highest;
        countKinds(reading, 0, upTo, position);
        after.journals.push_back(position);
    }

    std::vector<LogEntry> log;
    readLog(rewrite, log);
    std::vector<std::size_t> pendingAt;
    const std::vector<const JournalLine*> alive = aliveLines(replay, pending, pendingAt);
    const std::vector<const LogEntry*> logEntries = pointersTo(log);
    EntryValues values;
    numberValues(entriesOfLines(alive), logEntries, values);
    // Of each value, what the journals keep alive and the log lacks, and
    // what the log holds beyond them.
    std::vector<std::int64_t> missing = valueCounts(values.ofFirst, values.count);
    std::vector<std::int64_t> extra = valueCounts(values.ofSecond, values.count);
    for (std::uint32_t value = 0; value < values.count; ++value) {
        const std::int64_t more = missing[value] - extra[value];
        missing[value] = std::max<std::int64_t>(more, 0);
        extra[value] = std::max<std::int64_t>(-more, 0);
    }
    // This machine's and the others' lines that had not reached the log.
    std::vector<LogEntry> toAdd;
    std::vector<LogEntry> toRemove;
    AddedIds addedIds;
    for (std::size_t p = 0; p < pending.size(); ++p) {
        const JournalLine* line = pending[p];
        if (line->kind == JournalKind::added && pendingAt[p] != SIZE_MAX) {
            std::int64_t& left = missing[values.ofFirst[pendingAt[p]]];
            if (left > 0) {
                --left;
                toAdd.push_back(line->entry);
            }
        } else if (line->kind == JournalKind::removed &&
                   addedInReplay(replay, addedIds, line->id)) {
            const std::uint32_t value = valueInSecond(values, logEntries, line->entry);
            if (value != noValue && extra[value] > 0) {
                --extra[value];
                toRemove.push_back(line->entry);
            }
        }
    }
    // What is left was changed by hand: this machine's change, journaled.
    // A delete names, of the entries alive of its value, the one last in the
    // ids' order, so that two machines deleting one of two equal entries
    // name the same.
    std::unordered_map<std::uint32_t, std::vector<const JournalLine*>> idsOf;
    for (std::size_t i = 0; i < alive.size(); ++i)
        if (missing[values.ofFirst[i]] > 0) idsOf[values.ofFirst[i]].push_back(alive[i]);
    for (auto& [value, ids] : idsOf)
        std::sort(ids.begin(), ids.end(), [](const JournalLine* a, const JournalLine* b) {
            return idBefore(b->id, a->id);
        });
    std::unordered_map<std::uint32_t, std::size_t> taken;
    std::string lines;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < alive.size(); ++i) {
        const std::uint32_t value = values.ofFirst[i];
        if (missing[value] == 0) continue;
        --missing[value];
        std::size_t& next = taken[value];
        const std::vector<const JournalLine*>& ids = idsOf[value];
        if (next == ids.size()) continue;
        const std::string_view id = ids[next++]->id;
        lines += removedLine(id, alive[i]->entry);
        replay.deleted.emplace(id, own);
        ++count;
        ++outcome.journaled;
    }
    for (std::size_t i = 0; i < log.size(); ++i) {
        std::int64_t& left = extra[values.ofSecond[i]];
        if (left == 0) continue;
        --left;
        lines += addedLine(entryId(own, ++ownSequence), log[i]);
        ++count;
        ++outcome.journaled;
        // Put where every machine puts it.
        toRemove.push_back(log[i]);
        toAdd.push_back(log[i]);
    }
    after.deleted = replay.deleted;
    JournalPosition ownAfter{own, generationOf(ownReading), ownReading.end, ownReading.lineCount,
                             ownSequence};
    countKinds(ownReading, 0, ownReading.lines.size(), ownAfter);
    after.journals.push_back(ownAfter);
    std::sort(
        after.journals.begin(), after.journals.end(),
        [](const JournalPosition& a, const JournalPosition& b) { return a.machine < b.machine; });
    directory.positions = after;
    appendOwn(directory, lines, count);
    // An edit that changed no entry (its spacing, a number's form, the line
    // ends, the order of one minute's lines) journals nothing; the log is
    // still written as every other machine holds it, so that the logs stay
    // byte for byte the same.
    sortWithinMinutes(log);
    int removed = 0;
    const std::vector<const LogEntry*> level = changedPlaces(log, toRemove, toAdd, removed);
    if (!toAdd.empty() || !toRemove.empty() || !holdsExactly(rewrite, level)) {
        writeLog(directory, rewrite, level);
        outcome.rewritten = true;
    }
    notePositions(directory);
}

bool needsReconcile(const SyncedDirectory& directory) {
    const JournalPosition* own = findPosition(directory.positions, directory.setting.machine);
    const std::int64_t applied = own != nullptr ? own->offset : 0;
    return logFactsOf(directory.logPath) != directory.positions.log ||
           sizeOf(journalPath(directory, directory.setting.machine)) != applied;
}

}  // namespace

bool openSyncedDirectory(SyncedDirectory& directory, const RateSettings& settings) {
    directory = SyncedDirectory{};
    directory.dataDirectory = settings.dataDirectory;
    directory.logPath = logPath(settings);
    if (!readSyncSetting(settings.dataDirectory, directory.setting)) return false;
    if (directory.setting.folder.empty()) return false;
    directory.positionsKnown = readSyncPositions(settings.dataDirectory, directory.positions) &&
                               directory.positions.folder == directory.setting.folder;
    if (!directory.positionsKnown) directory.positions = SyncPositions{};
    // A journal this machine wrote to and cannot find now is not gone: the
    // folder is not the one it was (a mount point with its disk away).
    struct stat info;
    if (::stat(journalPath(directory, directory.setting.machine).c_str(), &info) == 0) return true;
    const int journalError = errno;
    const bool folderThere = ::stat(directory.setting.folder.c_str(), &info) == 0;
    if (!folderThere || !S_ISDIR(info.st_mode)) {
        directory.away = FolderAway::folder;
        directory.awayError = folderThere ? ENOTDIR : errno;
        return false;
    }
    const JournalPosition* own = findPosition(directory.positions, directory.setting.machine);
    if (journalError == ENOENT && own != nullptr && own->offset > 0) {
        directory.away = FolderAway::journal;
        return false;
    }
    return true;
}

std::string journalPath(const SyncedDirectory& directory, std::string_view machine) {
    return directory.setting.folder + "/" + journalFileName(machine);
}

bool journalsLevel(const SyncedDirectory& directory) {
    if (!directory.positionsKnown || needsReconcile(directory)) return false;
    for (const FolderJournal& journal : journalsIn(directory)) {
        if (journal.machine == directory.setting.machine) continue;
        const JournalPosition* known = findPosition(directory.positions, journal.machine);
        if (sizeOf(journal.path) != (known != nullptr ? known->offset : 0)) return false;
    }
    return true;
}

FoldOutcome foldJournals(SyncedDirectory& directory, Rewrite& rewrite) {
    FoldOutcome outcome;
    if (!directory.positionsKnown)
        joinInto(directory, rewrite, outcome);
    else if (needsReconcile(directory))
        reconcile(directory, rewrite, outcome);
    foldNewLines(directory, rewrite, outcome);
    return outcome;
}

FoldOutcome joinFolder(SyncedDirectory& directory, Rewrite& rewrite, const std::string& folder) {
    if (directory.setting.machine.empty()) directory.setting.machine = makeMachineId();
    if (directory.setting.folder != folder) {
        directory.setting.folder = folder;
        // A damaged journal line ends the join before anything is written.
        for (const FolderJournal& journal : journalsIn(directory)) {
            JournalReading reading;
            std::uint64_t sequence = 0;
            readWholeJournal(journal, reading, sequence);
        }
        writeSyncSetting(directory.dataDirectory, directory.setting);
        // Positions of this folder, kept while the sync was off, still hold:
        // what changed meanwhile is then found as a change by hand.
        SyncPositions kept;
        directory.positionsKnown =
            readSyncPositions(directory.dataDirectory, kept) && kept.folder == folder;
        directory.positions = directory.positionsKnown ? kept : SyncPositions{};
    }
    return foldJournals(directory, rewrite);
}

void journalChange(SyncedDirectory& directory, const LogChange& change) {
    const std::string& own = directory.setting.machine;
    std::string lines;
    std::int64_t count = 0;
    if (!change.removed.empty()) {
        // The ids of the entries removed: among the entries the journals
        // keep alive, those of the same value.
        // Looked up by value, no line's text made.
        LiveIds ids;
        for (const LogEntry& entry : change.removed)
            ids.byValue.emplace(entry, std::vector<std::string>{});
        for (const FolderJournal& journal : journalsIn(directory)) {
            const JournalPosition* known = findPosition(directory.positions, journal.machine);
            if (known == nullptr) continue;
            JournalReading reading;
            readJournal(journal.path, 0, 0, known->offset, reading);
            for (const JournalLine& line : reading.lines) {
                if (line.kind != JournalKind::added) continue;
                if (directory.positions.deleted.count(std::string(line.id)) != 0) continue;
                auto wanted = ids.byValue.find(line.entry);
                if (wanted != ids.byValue.end()) wanted->second.push_back(std::string(line.id));
            }
        }
        for (const LogEntry& entry : change.removed) {
            std::string id;
            if (!takeId(ids, entry, id)) continue;
            lines += removedLine(id, entry);
            directory.positions.deleted.emplace(id, own);
            ++count;
        }
    }
    JournalPosition& position = positionOf(directory.positions, own);
    for (const LogEntry& entry : change.added) {
        lines += addedLine(entryId(own, ++position.sequence), entry);
        ++count;
    }
    appendOwn(directory, lines, count);
    directory.linesJournaled += count;
}

void noteLogWritten(SyncedDirectory& directory) {
    notePositions(directory);
    directory.linesJournaled = 0;
}

bool foldedInMemory(const SyncedDirectory& directory, std::vector<LogEntry>& entries) {
    if (!directory.positionsKnown) return false;
    Batch batch;
    collectBatch(directory, batch);
    if (!batch.advanced) return false;
    BatchEffect effect;
    std::unordered_map<std::string, std::string> deleted = directory.positions.deleted;
    decideBatch(directory.positions, batch, deleted, effect);
    if (effect.added.empty() && effect.removed.empty()) return false;
    // Read as the readers read it: a log this user may not write still reads.
    std::vector<LogEntry> log;
    TextFile file;
    if (openIfPresent(file, directory.logPath)) {
        LogView view;
        openLogView(view, file);
        closeFile(file);
        readLogEntries(view, log);
        closeLogView(view);
    }
    int removed = 0;
    entries = changedEntries(log, effect.removed, entriesOf(effect.added), removed);
    return true;
}

std::vector<JournalSummary> summarizeJournals(const SyncedDirectory& directory) {
    std::vector<JournalSummary> summaries;
    for (const FolderJournal& journal : journalsIn(directory)) {
        const JournalPosition* known = findPosition(directory.positions, journal.machine);
        JournalLine header;
        const std::uint64_t generation =
            readJournalHeader(journal.path, header) ? header.generation : 1;
        // What is applied is counted in MARLEK.POS; only the rest is read.
        const bool applied = known != nullptr && known->generation == generation;
        JournalCounts counts;
        countJournal(journal.path, applied ? known->offset : 0, counts);
        JournalSummary summary;
        summary.machine = journal.machine;
        summary.lines = counts.lines + (applied ? known->lines : 0);
        summary.added = counts.added + (applied ? known->added : 0);
        summary.removed = counts.removed + (applied ? known->removed : 0);
        summary.generation = generation;
        summary.cutShort = counts.cutShort;
        if (journal.machine != directory.setting.machine) summary.unapplied = counts.lines;
        summaries.push_back(summary);
    }
    return summaries;
}

bool compactJournal(SyncedDirectory& directory, std::string& waitingFor) {
    const std::string& own = directory.setting.machine;
    JournalReading ownReading;
    std::uint64_t sequence = 0;
    readOwnJournal(directory, ownReading, sequence);
    const std::uint64_t generation = generationOf(ownReading);
    std::int64_t entriesEnd = 0;
    for (const JournalLine& line : ownReading.lines)
        if (line.kind == JournalKind::added || line.kind == JournalKind::removed)
            entriesEnd = line.start + 1;
    for (const FolderJournal& journal : journalsIn(directory)) {
        if (journal.machine == own) continue;
        JournalReading reading;
        std::uint64_t theirs = 0;
        readWholeJournal(journal, reading, theirs);
        std::uint64_t seenGeneration = 0;
        std::int64_t seenOffset = -1;
        for (const JournalLine& line : reading.lines)
            if (line.kind == JournalKind::applied && line.machine == own) {
                seenGeneration = line.generation;
                seenOffset = line.number;
            }
        const bool seenAll = entriesEnd == 0 || (seenGeneration > generation) ||
                             (seenGeneration == generation && seenOffset >= entriesEnd);
        if (!seenAll) {
            waitingFor = journal.machine;
            return false;
        }
    }
    // What the new generation keeps: this machine's entries still alive,
    // its deletes of other machines' entries (a machine that joins later
    // still reads those entries), and the latest of its applied positions.
    std::string kept;
    std::int64_t count = 0;
    std::map<std::string, const JournalLine*> latestApplied;
    for (const JournalLine& line : ownReading.lines) {
        if (line.kind == JournalKind::added && directory.positions.deleted.count(std::string(line.id)) == 0) {
            kept += addedLine(line.id, line.entry);
            ++count;
        } else if (line.kind == JournalKind::removed && machineOf(line.id) != own) {
            kept += removedLine(line.id, line.entry);
            ++count;
        } else if (line.kind == JournalKind::applied) {
            latestApplied[std::string(line.machine)] = &line;
        }
    }
    for (const auto& [machine, line] : latestApplied) {
        kept += appliedLine(machine, line->generation, line->number);
        ++count;
    }
    const std::string path = journalPath(directory, own);
    Rewrite rewrite;
    lookBeforeRewrite(rewrite, path);
    TextFile temp;
    createReplacement(temp, rewrite, directory.setting.folder + "/" + own + journalTempExtension);
    writeText(temp, journalHeader(own, generation + 1, count));
    writeText(temp, kept);
    replaceFile(temp, rewrite);
    JournalPosition& position = positionOf(directory.positions, own);
    position.generation = generation + 1;
    position.lines = count + 1;
    position.added = 0;
    position.removed = 0;
    for (std::size_t at = 0; at < kept.size(); at = kept.find('\n', at) + 1) {
        if (kept[at] == '+') ++position.added;
        if (kept[at] == '-') ++position.removed;
    }
    notePositions(directory);
    return true;
}

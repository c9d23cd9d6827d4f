#pragma once
// What a synced data directory keeps of its sync, beside the log and, like
// the log, never synced itself (CR LF lines, as the other files):
//   MARLEK.SYN  the machine id, made once and kept, and the synced folder:
//               an empty line once `marlek sync --off` stopped the sync
//   MARLEK.POS  how far this machine has applied each journal, the entries
//               deleted, and which file the log was when Marlek last wrote
//               it, so that a log changed since (by hand) is found
// Both are rewritten only under the lock of the data directory, which the
// caller holds; a data directory without MARLEK.SYN is not synced.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SyncSetting {
    std::string machine;
    std::string folder;  // absolute; empty: not synced
};

std::string syncSettingPath(const std::string& dataDirectory);
// False when the data directory has no MARLEK.SYN, which no system call of
// the file layer looks for: a data directory never synced works as it
// always has. A damaged MARLEK.SYN ends the program with 106.
bool readSyncSetting(const std::string& dataDirectory, SyncSetting& setting);
void writeSyncSetting(const std::string& dataDirectory, const SyncSetting& setting);

// How far a journal is applied here.
struct JournalPosition {
    std::string machine;
    std::uint64_t generation = 1;
    std::int64_t offset = 0;  // the byte after the last line applied
    std::int64_t lines = 0;   // the number of that line
    // The highest number of the journal's own entries applied: an entry of
    // that machine with a higher number is not yet in the log.
    std::uint64_t sequence = 0;
    // Of the lines applied, the entries added and the deletes.
    std::int64_t added = 0;
    std::int64_t removed = 0;
    bool operator==(const JournalPosition&) const = default;
};

// Which file the log is: a rewrite by Marlek makes a new one, an editor
// changes its size or its change time.
struct LogFacts {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t changed = 0;  // nanoseconds
    std::uint64_t inode = 0;
    bool operator==(const LogFacts&) const = default;
};
// The facts of the log at path as it stands.
LogFacts logFactsOf(const std::string& path);

struct SyncPositions {
    std::string folder;  // the folder these are of
    LogFacts log;        // the log as Marlek last wrote it
    std::vector<JournalPosition> journals;
    // Every entry deleted, by id, with the machine that deleted it first: a
    // second delete of it removes nothing, and an entry whose delete came
    // before it never comes in.
    std::unordered_map<std::string, std::string> deleted;
};

// False when the data directory has no MARLEK.POS, or one that does not
// read whole: it is only a record of what the journals and the log tell, and
// is then worked out again from them.
bool readSyncPositions(const std::string& dataDirectory, SyncPositions& positions);
void writeSyncPositions(const std::string& dataDirectory, const SyncPositions& positions);

// The position of machine's journal, made (nothing applied) when there is none.
JournalPosition& positionOf(SyncPositions& positions, std::string_view machine);
// The same without making one: nullptr when there is none.
const JournalPosition* findPosition(const SyncPositions& positions, std::string_view machine);

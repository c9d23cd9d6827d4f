#pragma once
// The journals of a synced folder: one a machine, FOLDER/MACHINE.JNL, written
// by its own machine alone, so that no file is ever written on two machines
// and a sync engine never has two versions of one to choose between. One
// operation a line, CR LF at its end, the entry in the log's own form:
//
//   JOURNAL 3F9A2C7B 1 0                the machine, the generation, the lines
//                                       a compaction left (all applied everywhere)
//   + 3F9A2C7B:17 MONDEC10 0 21 2026 1 30  1.2500000000E+01  3.0000000000E-01
//   - 5B0C11D2:3 MONDEC9 5 21 2026 0 45  1.2500000000E+01  3.0000000000E-01
//   = 5B0C11D2 1 4096                   this machine has applied that journal,
//                                       its generation 1, up to byte 4096
//
// An added entry's id is its machine and a number that machine counts up; a
// delete names the one entry it removed by that id, with the entry beside it.
// The journal only grows, a line a change, until `marlek sync --compact`
// rewrites it as a new generation.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/log_entry.h"
#include "store/parallel.h"

// A machine id: eight hexadecimal digits, upper case, made at random once
// for a data directory (never the host's name, which two machines can share).
inline constexpr std::size_t machineIdLength = 8;
std::string makeMachineId();
bool isMachineId(std::string_view text);

// "3F9A2C7B.JNL", and the machine of such a name (false for any other name).
std::string journalFileName(std::string_view machine);
bool journalMachineOf(std::string_view fileName, std::string& machine);
// The same for "3F9A2C7B.TMP", where `sync --compact` writes a journal's
// replacement.
bool journalReplacementMachineOf(std::string_view fileName, std::string& machine);

enum class JournalKind : std::uint8_t { header, added, removed, applied };

// A word of a journal line kept in the line itself, of at most capacity
// characters: a million lines read hold no room of their own to allocate
// or free.
template <std::size_t capacity>
struct JournalWord {
    std::array<char, capacity> text{};
    std::uint8_t length = 0;
    operator std::string_view() const { return {text.data(), length}; }
    bool empty() const { return length == 0; }
};
template <std::size_t capacity>
bool operator==(const JournalWord<capacity>& word, std::string_view text) {
    return std::string_view(word) == text;
}
template <std::size_t capacity>
bool operator==(const JournalWord<capacity>& a, const JournalWord<capacity>& b) {
    return std::string_view(a) == std::string_view(b);
}
// The longest id: a machine, a colon and a count of up to 18 digits.
inline constexpr std::size_t entryIdLength = machineIdLength + 1 + 18;

struct JournalLine {
    JournalKind kind = JournalKind::added;
    // added, removed: the entry's id ("3F9A2C7B:17") and the entry.
    JournalWord<entryIdLength> id;
    // header: the journal's machine; applied: the machine of the journal applied.
    JournalWord<machineIdLength> machine;
    std::uint64_t sequence = 0;  // the number of the id
    LogEntry entry;
    std::uint64_t generation = 1;
    // header: the lines of the generation a compaction left; applied: the
    // byte up to which that journal is applied.
    std::int64_t number = 0;
    std::int64_t start = 0;  // where the line starts in its journal
};

// "3F9A2C7B:17": the id of the sequence-th entry that machine added.
std::string entryId(std::string_view machine, std::uint64_t sequence);
// The machine and the number of an id; false when it is none.
bool splitEntryId(std::string_view id, std::string& machine, std::uint64_t& sequence);
// Ids in a fixed order: by machine, then by number.
bool idBefore(std::string_view a, std::string_view b);

// The lines as the journal holds them, CR LF at the end of each.
std::string journalHeader(std::string_view machine, std::uint64_t generation,
                          std::int64_t compacted);
std::string addedLine(std::string_view id, const LogEntry& entry);
std::string removedLine(std::string_view id, const LogEntry& entry);
std::string appliedLine(std::string_view machine, std::uint64_t generation, std::int64_t offset);

// Reads one line (its line end left off); false with what is wrong with it.
bool parseJournalLine(std::string_view text, JournalLine& line, std::string& problem);

// A journal read from a byte on.
struct JournalReading {
    // A long journal's lines are read over several cores into their room.
    std::vector<JournalLine, RoomTouchedOverCores<JournalLine>> lines;
    std::int64_t end = 0;        // the byte after the last whole line read
    std::int64_t lineCount = 0;  // the number of that line in the journal
    // A last line without its line end stands after them: a sync still
    // bringing the rest. It is left for a later run.
    bool cutShort = false;
    std::int64_t size = 0;  // the file's bytes when read
};
// Reads the whole lines of the journal at path from byte from, the line there
// being line linesBefore + 1, up to byte upTo (the end when negative), over
// several cores for a long one. A damaged line (the first, in the journal's
// order) ends the program with 106: "marlek: PATH line N: WHAT", nothing
// written. A journal not there reads as empty.
void readJournal(const std::string& path, std::int64_t from, std::int64_t linesBefore,
                 std::int64_t upTo, JournalReading& reading);
// The header of the journal at path (its first line); false when the journal
// is not there or is still empty. A damaged header ends the program as a
// damaged line does.
bool readJournalHeader(const std::string& path, JournalLine& header);
// The whole lines of the journal at path from byte from on, by their kind,
// told by their first character alone, for a summary: no line is read
// through.
struct JournalCounts {
    std::int64_t lines = 0;  // the header among them
    std::int64_t added = 0;
    std::int64_t removed = 0;
    bool cutShort = false;
};
void countJournal(const std::string& path, std::int64_t from, JournalCounts& counts);
[[noreturn]] void endAtDamagedJournal(std::string_view path, std::int64_t line,
                                      std::string_view problem);

// Appends lines to the journal at path and flushes it to disk before
// returning: a change is in the journal before the log is rewritten. A
// journal not yet there is made with header as its first line, and its
// folder flushed too.
void appendToJournal(const std::string& path, std::string_view header, std::string_view lines);
// Cuts the journal at path back to length bytes, flushed: a line this machine
// left unfinished (a crash in the middle of its write) goes.
void cutJournal(const std::string& path, std::int64_t length);

#pragma once
// The log of a synced data directory kept level with the journals of its
// folder (store/journal.h), under the lock of the data directory:
// - every change of the log is put in this machine's journal, and flushed,
//   before the log is rewritten (journalChange, then noteLogWritten);
// - every run first folds in what the other machines' journals hold and
//   this machine has not applied, in one rewrite of the log (foldJournals);
// - a log that is not the file Marlek last wrote was changed by hand, or a
//   crash came between a journal's flush and the log's rewrite: the log is
//   then compared with what the journals make of it, this machine's own
//   lines not yet in it are applied, and what remains different is
//   journaled as this machine's change.

#include <string>
#include <vector>

#include "store/config_file.h"
#include "store/file_rewrite.h"
#include "store/log_entry.h"
#include "store/sync_state.h"

// What a rewrite does to the log: the entries it adds and those it removes.
struct LogChange {
    std::vector<LogEntry> added;
    std::vector<LogEntry> removed;
};

// Why the folder of a synced data directory cannot take a change now.
enum class FolderAway {
    no,
    // Not there, or not to be reached (an unmounted disk's folder, one
    // deleted or renamed, a network share down).
    folder,
    // There, but without the journal this machine has written to: an
    // unmounted disk's mount point, or the journal not yet back.
    journal,
};

struct SyncedDirectory {
    std::string dataDirectory;  // as MARLEK.CFG gives it, put in front of file names
    SyncSetting setting;
    FolderAway away = FolderAway::no;
    int awayError = 0;  // the errno of the look at the folder, when it failed
    SyncPositions positions;
    bool positionsKnown = false;  // MARLEK.POS read whole, of this folder
    std::string logPath;
    // Lines journaled by journalChange and not yet noted by noteLogWritten.
    std::int64_t linesJournaled = 0;
};

// Reads MARLEK.SYN and MARLEK.POS of the data directory of settings; false
// when the data directory is not synced (no MARLEK.SYN, or its sync off), and
// when its folder is away (directory.away says so): the log is then written
// as if not synced, and the next run that finds the folder back finds the
// log changed since Marlek last noted it and journals the difference, as it
// journals a change by hand. One look at this machine's journal (two when it
// is not there), outside the fault plan.
bool openSyncedDirectory(SyncedDirectory& directory, const RateSettings& settings);

// The journal of a machine in the folder.
std::string journalPath(const SyncedDirectory& directory, std::string_view machine);

struct FoldOutcome {
    int added = 0;      // entries the log took from the journals
    int removed = 0;    // entries the journals removed from it
    int journaled = 0;  // entries this machine journaled (a join, a hand edit)
    bool rewritten = false;
};

// Whether the log and the journals are level already: nothing new in any
// journal, the log the file Marlek last wrote. A few looks, no reading.
bool journalsLevel(const SyncedDirectory& directory);

// Under the lock of the log's rewrite: brings the log level with the
// journals, rewriting it at most once; rewrite is looked at afresh after.
// An entry corrected two ways is said on standard error as the program
// ends, once.
FoldOutcome foldJournals(SyncedDirectory& directory, Rewrite& rewrite);

// Joins the data directory to folder: the machine id made when there is
// none, MARLEK.SYN written, and only the entries the journals lack put in
// this machine's journal; what the journals hold and the log lacks is folded
// in, and the entries of each minute put in the synced order.
FoldOutcome joinFolder(SyncedDirectory& directory, Rewrite& rewrite, const std::string& folder);

// The change, in this machine's journal and on disk, before the log is
// rewritten with it: each added entry under a new id, each removed one by
// the id of an entry of the log of the same value.
void journalChange(SyncedDirectory& directory, const LogChange& change);
// After the rewrite: the log as it now is, and the journal's end, noted in
// MARLEK.POS.
void noteLogWritten(SyncedDirectory& directory);

// The log with the other machines' new lines applied, in memory, for the
// runs that only read it; false when the log on disk is level already.
bool foldedInMemory(const SyncedDirectory& directory, std::vector<LogEntry>& entries);

// What each journal of the folder holds, for `marlek sync`.
struct JournalSummary {
    std::string machine;
    std::int64_t lines = 0;
    std::int64_t added = 0;
    std::int64_t removed = 0;
    std::int64_t unapplied = 0;  // whole lines this machine has not applied
    bool cutShort = false;       // a line still coming
    std::uint64_t generation = 1;
};
std::vector<JournalSummary> summarizeJournals(const SyncedDirectory& directory);

// Rewrites this machine's journal as a new generation that holds only what
// is still needed: its entries the log still holds, its deletes of other
// machines' entries and its latest applied positions. Possible once every
// other journal says its machine has applied all of this one; otherwise
// false, with the first machine that has not in waitingFor.
bool compactJournal(SyncedDirectory& directory, std::string& waitingFor);

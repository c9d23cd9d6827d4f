#pragma once
// Deleting entries from the log: a rewrite under the lock that takes out
// exactly the lines chosen and keeps every other. The browser chooses the
// entries it loaded, by their content; the command line chooses by the log's
// last entry, a stamp, or a stretch of dates, in the log as it stands under
// the lock. Either way the lines to go are found first, with nothing yet
// written, so that a caller may tell them before the log is replaced.

#include <string>
#include <unordered_map>
#include <vector>

#include "store/calendar.h"
#include "store/config_file.h"
#include "store/file_rewrite.h"
#include "store/log_entry.h"
#include "store/log_file.h"
#include "store/log_pieces.h"
#include "store/log_scan.h"
#include "store/text_file.h"

// The entries to delete, each by value (sameEntry): its names, its numbers,
// and its rates as the line writer puts them, so a line rewritten meanwhile
// by another copy (in the writer's form) is still the line that was loaded.
// The same entry added twice is two lines to delete.
struct EntriesToDelete {
    std::unordered_map<LogEntry, int, EntryHash, SameEntry> contents;  // each with its count
    int count = 0;
};
void addEntryToDelete(EntriesToDelete& entries, const LogEntry& entry);

// Which lines go.
enum class DeleteChoice {
    contents,  // the first lines of each content in entries, as many as were added
    last,      // the latest entry: the last of the latest stamp (in a log in date order, its last)
    stamp,     // every entry of that date and time (and time on line, if given)
    dates,     // every entry stamped from the first date to the last
};
struct DeleteSelection {
    DeleteChoice choice = DeleteChoice::contents;
    EntriesToDelete entries;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;  // stamp
    int minutesOnLine = -1;                                  // stamp: -1 for any
    CalendarDate from, to;                                   // dates
};

struct DeleteOutcome {
    int kept = 0;     // lines left in the log
    int missing = 0;  // entries no longer in the log (another copy deleted them)
};

// A deletion under way: the lock held (none for a dry run), the log read as
// it now stands, the lines to go found; nothing written yet.
struct LogDeletion {
    RateSettings settings;  // where the log is (its dataDirectory)
    Rewrite rewrite;
    bool dryRun = false;
    TextFile log;
    LogView view;
    std::vector<LogEntry> removed;  // the lines to go, in log order
    DeleteOutcome outcome;
    // The log without them: runs of its bytes, and the lines not in the
    // writer's form written anew, a text for each part of the view.
    LogPieces kept;
};

// Takes the lock of the log (MARLEK.DAT in dataDirectory; with dryRun only a
// look, creating nothing) and reads it as it now stands over several cores:
// the lines of selection and where every other line comes from. A line that
// cannot be read ends the program with 106, nothing written: for the
// browser's choice by content as the reader of the file layer ends, for the
// command line's choices (which also want every date told) with the message
// that names the line.
void beginLogDeletion(LogDeletion& deletion, DeleteSelection selection,
                      const std::string& dataDirectory, bool dryRun = false);
// Puts the log without the lines found in its place: the kept lines to
// SORTFILE.DAT (writePieces, store/log_pieces.h: the unchanged ones copied
// as bytes), which then takes the log's place; when nothing is kept the log
// is erased.
void commitLogDeletion(LogDeletion& deletion);
// Lets the log and the lock go.
void endLogDeletion(LogDeletion& deletion);

// The browser's delete: the log rewritten without the entries, every other
// line kept, those recorded since the entries were read included.
DeleteOutcome deleteLogEntries(EntriesToDelete entries, const std::string& dataDirectory);

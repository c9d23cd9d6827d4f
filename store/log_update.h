#pragma once
// Folding entries from elsewhere (another copy of the log, an import) into the
// data directory's log: under the lock that recording takes, the log is read
// as it now stands, the caller decides what to add and remove, and the log is
// rewritten once through the safe replacement, each added entry placed exactly
// where recording it would place it. Entries are compared as values
// (sameEntry, store/entry_count.h).

#include <string>
#include <vector>

#include "store/config_file.h"
#include "store/entry_merge.h"
#include "store/file_rewrite.h"
#include "store/log_file.h"

struct LogUpdate {
    // Recorded in turn, in this order, after the removals.
    std::vector<LogEntry> added;
    // Each removes one entry of the log equal to it (sameEntry), the last
    // such one; an entry the log does not hold removes nothing.
    std::vector<LogEntry> removed;
};

struct LogSession {
    RateSettings settings;  // where the log is (its dataDirectory)
    Rewrite rewrite;        // the lock, the log's path on disk, whether it exists
    // The log's entries as they stood when the lock was taken, in file order.
    std::vector<LogEntry> current;
};

// Takes the lock of the log of settings (waiting as recording does) and reads
// the log into session.current; no log is an empty one. A damaged line ends
// the program with 106, naming the file and the line; nothing is written.
void beginLogUpdate(LogSession& session, const RateSettings& settings);
// The same reading for a dry run, which only shows what an update would do:
// no lock is taken, so nothing (not even MARLEK.LCK) is created; the session
// must not be applied.
void beginDryRun(LogSession& session, const RateSettings& settings);
// Looks at the log afresh and reads it into session.current, in a turn of
// the lock that session.rewrite already holds (beginRewrite on
// logPath(session.settings)): for a caller that changes another file beside
// the log in the same turn, or has replaced the log once already.
void readLogInTurn(LogSession& session);
// Rewrites the log as current with update applied, through the safe
// replacement (SORTFILE.DAT beside it). When update adds and removes nothing,
// nothing is written at all. current is left as it was read: only
// endLogUpdate follows.
void applyLogUpdate(LogSession& session, const LogUpdate& update);
// The rewrite of applyLogUpdate on its own, for a caller that makes the
// lines beside work of its own: texts, in order, are the lines of
// updatedEntries(current, update), as appendLogLine writes them.
void rewriteLog(LogSession& session, const std::vector<std::string>& texts);
// Lets the lock go.
void endLogUpdate(LogSession& session);

// current with update applied, as applyLogUpdate writes it: the removals
// first, then each added entry before the first later entry, after every
// entry of an equal key, as recording places it.
// The entries point into current and update.
std::vector<const LogEntry*> updatedEntries(const std::vector<LogEntry>& current,
                                            const LogUpdate& update);

#pragma once
// The log rewritten once under the lock with entries from elsewhere (copies
// merged into it, an import, the sessions' stops): under the lock that
// recording takes, the log is read as it now stands, the caller works out
// the log it becomes, and the log is written once, as so decided, through
// the safe replacement. What goes and what comes in a merge is merge/'s to
// decide; where recording puts an added entry is store/recorded_order.h's
// (placeAsRecorded), for the merges, the import and the sessions alike.

#include <cstddef>
#include <string>
#include <vector>

#include "store/config_file.h"
#include "store/file_rewrite.h"
#include "store/log_entry.h"
#include "store/recorded_order.h"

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
    bool synced = false;    // its entries placed in the synced order (store/synced_order.h)
    // The log's entries as they stood when the lock was taken, in file order.
    std::vector<LogEntry> current;
};

// Takes the lock of the log of settings (waiting as recording does) and reads
// the log into session.current; no log is an empty one. A damaged line ends
// the program with 106, naming the file and the line; nothing is written.
void beginLogUpdate(LogSession& session, const RateSettings& settings);
// The same reading for a dry run, which only shows what an update would do:
// no lock is taken, so nothing (not even MARLEK.LCK) is created; the session
// must not be rewritten. A synced log is read with the other machines' new
// lines applied in memory, as status and report read it.
void beginDryRun(LogSession& session, const RateSettings& settings);
// Looks at the log afresh and reads it into session.current, in a turn of
// the lock that session.rewrite already holds (beginRewrite on
// logPath(session.settings)): for a caller that changes another file beside
// the log in the same turn, or has replaced the log once already.
void readLogInTurn(LogSession& session);
// Rewrites the log as current with update's entries recorded in turn
// (updatedEntries). When update adds and removes nothing, nothing is
// written at all.
// current is left as it was read: only endLogUpdate follows.
void applyLogUpdate(LogSession& session, const LogUpdate& update);
// Rewrites the log as entries, in their order, the lines made over several
// cores, through the safe replacement (SORTFILE.DAT beside it): the log a
// merge decided. The caller rewrites only a log that changes. A synced log
// journals what entries add to current and take from it first, and takes
// them in the synced order.
void rewriteLogAs(LogSession& session, const std::vector<const LogEntry*>& entries);
// The same rewrite for a caller that makes the lines beside work of its
// own: texts, in order, are the lines of updatedEntries(current, update,
// synced), as appendLogLine writes them. A synced log journals update first.
void rewriteLog(LogSession& session, const std::vector<std::string>& texts,
                const LogUpdate& update);
// Lets the lock go.
void endLogUpdate(LogSession& session);

// current with update applied, as applyLogUpdate writes it: the removals
// first, then update's entries recorded in turn (in the synced order when
// synced, as a session's log may be). The entries point into current and
// update.
std::vector<const LogEntry*> updatedEntries(const std::vector<LogEntry>& current,
                                            const LogUpdate& update, bool synced = false);

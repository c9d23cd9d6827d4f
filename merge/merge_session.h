#pragma once
// Folding entries from elsewhere (other copies of the log, an import) into
// the data directory's log: under the lock that recording takes, the log is
// read as it now stands, the caller works out the log it becomes (the merges
// of merge/table_merge.h, the entries an import adds placed as recording
// places them, merge/placement.h), and the log is rewritten once, as so
// decided, through the safe replacement.

#include <vector>

#include "store/config_file.h"
#include "store/file_rewrite.h"
#include "store/log_entry.h"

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
// must not be rewritten.
void beginDryRun(LogSession& session, const RateSettings& settings);
// Rewrites the log as entries, in their order and in the writer's form,
// through the safe replacement (SORTFILE.DAT beside it); current becomes
// them. The caller rewrites only a log that changes.
void rewriteLog(LogSession& session, std::vector<LogEntry> entries);
// Lets the lock go.
void endLogUpdate(LogSession& session);

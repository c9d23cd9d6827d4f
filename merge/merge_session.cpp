/*
 * Carries one update of the log through a LogSession: a begin function reads the entries into
 * current, rewriteLog may replace the file, and endLogUpdate ends the rewrite. A dry run differs
 * only in calling lookBeforeRewrite in place of beginRewrite.
 */
#include "merge/merge_session.h"

#include <utility>

#include "store/data_files.h"
#include "store/log_entries.h"
#include "store/log_file.h"
#include "store/log_scan.h"
#include "store/text_file.h"

namespace {

void readCurrentLog(LogSession& session) {
    session.current.clear();
    // Relies on the beginRewrite or lookBeforeRewrite call made just before; without a log,
    // current stays empty.
    if (!session.rewrite.exists) return;
    TextFile log;
    openForReading(log, session.rewrite);
    LogView view;
    openLogView(view, log);
    readLogEntries(view, session.current);
    closeLogView(view);
    closeFile(log);
}

}  // namespace

void beginLogUpdate(LogSession& session, const RateSettings& settings) {
    session.settings = settings;
    beginRewrite(session.rewrite, logPath(settings));
    readCurrentLog(session);
}

void beginDryRun(LogSession& session, const RateSettings& settings) {
    session.settings = settings;
    lookBeforeRewrite(session.rewrite, logPath(settings));
    readCurrentLog(session);
}

void rewriteLog(LogSession& session, std::vector<LogEntry> entries) {
    TextFile sorted;
    createReplacement(sorted, session.rewrite, sortPath(session.settings));
    for (const LogEntry& entry : entries) writeLogLine(sorted, entry);
    replaceFile(sorted, session.rewrite);
    session.rewrite.exists = true;
    // Moved last, since the loop above still reads entries.
    session.current = std::move(entries);
}

void endLogUpdate(LogSession& session) { endRewrite(session.rewrite); }

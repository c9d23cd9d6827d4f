#include "store/log_update.h"

#include "store/data_files.h"
#include "store/log_entries.h"
#include "store/log_scan.h"
#include "store/synced_log.h"
#include "store/synced_order.h"
#include "store/text_file.h"

namespace {

void readCurrentLog(LogSession& session) {
    session.current.clear();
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
    session.synced = beginLogRewrite(session.rewrite, settings);
    readCurrentLog(session);
}

void beginDryRun(LogSession& session, const RateSettings& settings) {
    session.settings = settings;
    lookBeforeRewrite(session.rewrite, logPath(settings));
    readCurrentLog(session);
}

std::vector<LogEntry> updatedEntries(const std::vector<LogEntry>& current,
                                     const LogUpdate& update, bool synced) {
    const std::vector<char> gone = lastEqualEntries(current, update.removed);
    std::vector<const LogEntry*> kept;
    kept.reserve(current.size());
    for (std::size_t i = 0; i < current.size(); ++i)
        if (!gone[i]) kept.push_back(&current[i]);
    std::vector<const LogEntry*> added;
    added.reserve(update.added.size());
    for (const LogEntry& entry : update.added) added.push_back(&entry);
    std::vector<LogEntry> updated;
    const std::vector<const LogEntry*> placed =
        synced ? placeInSyncedOrder(kept, added) : placeAsRecorded(kept, added);
    updated.reserve(placed.size());
    for (const LogEntry* entry : placed) updated.push_back(*entry);
    return updated;
}

void applyLogUpdate(LogSession& session, const LogUpdate& update) {
    std::vector<LogEntry> updated = updatedEntries(session.current, update, session.synced);
    // Nothing added and nothing found to remove: the log stays untouched.
    if (update.added.empty() && updated.size() == session.current.size()) return;
    TextFile sorted;
    createReplacement(sorted, session.rewrite, sortPath(session.settings));
    for (const LogEntry& entry : updated) writeLogLine(sorted, entry);
    LogChange change;
    if (session.synced) {
        // The entries that went: those of current that updated no longer holds.
        const std::vector<char> gone = lastEqualEntries(session.current, update.removed);
        for (std::size_t i = 0; i < gone.size(); ++i)
            if (gone[i]) change.removed.push_back(session.current[i]);
        change.added = update.added;
    }
    replaceLog(sorted, session.rewrite, change);
    session.rewrite.exists = true;
    session.current = std::move(updated);
}

void endLogUpdate(LogSession& session) { endRewrite(session.rewrite); }

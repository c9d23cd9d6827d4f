#include "store/log_update.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "store/calendar.h"
#include "store/data_files.h"
#include "store/file_system.h"
#include "store/log_entries.h"
#include "store/log_file.h"
#include "store/log_scan.h"
#include "store/parallel.h"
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
    // A synced log is shown with the other machines' lines still to come in,
    // as the run itself would take it in; nothing is written.
    SyncedDirectory directory;
    session.synced = openSyncedDirectory(directory, settings);
    if (session.synced && foldedInMemory(directory, session.current)) return;
    readCurrentLog(session);
}

void readLogInTurn(LogSession& session) {
    lookInTurn(session.rewrite, logPath(session.settings));
    readCurrentLog(session);
}

namespace {

// The lines of the new log, made over several cores a part at a time, each
// part's text apart, to be written out in order.
constexpr std::size_t linesPerPart = 4096;

}  // namespace

std::vector<const LogEntry*> updatedEntries(const std::vector<LogEntry>& current,
                                            const LogUpdate& update, bool synced) {
    std::vector<const LogEntry*> log;
    if (update.removed.empty()) {
        log.resize(current.size());
        for (std::size_t i = 0; i < current.size(); ++i) log[i] = &current[i];
    } else {
        const std::vector<char> gone = lastEqualEntries(current, update.removed);
        log.reserve(current.size());
        for (std::size_t i = 0; i < current.size(); ++i)
            if (!gone[i]) log.push_back(&current[i]);
    }
    std::vector<const LogEntry*> added(update.added.size());
    for (std::size_t k = 0; k < update.added.size(); ++k) added[k] = &update.added[k];
    if (added.empty()) return log;
    if (synced) return placeInSyncedOrder(log, added);
    std::vector<const LogEntry*> updated;
    updated.reserve(log.size() + added.size());
    for (std::size_t place : placeAsRecorded(log, added))
        updated.push_back(place & addedPlace ? added[place & ~addedPlace] : log[place]);
    return updated;
}

namespace {

// What entries add to current and take from it, counted by value; the
// entries taken are the last of their value, as a removal takes them.
LogUpdate changeBetween(const std::vector<LogEntry>& current,
                        const std::vector<const LogEntry*>& entries) {
    std::unordered_map<const LogEntry*, std::size_t, EntryHash, SameEntry> held;
    held.reserve(current.size());
    for (const LogEntry& entry : current) ++held[&entry];
    LogUpdate change;
    for (const LogEntry* entry : entries) {
        auto found = held.find(entry);
        if (found != held.end() && found->second != 0)
            --found->second;
        else
            change.added.push_back(*entry);
    }
    for (std::size_t i = current.size(); i-- > 0;) {
        auto found = held.find(&current[i]);
        if (found->second == 0) continue;
        --found->second;
        change.removed.push_back(current[i]);
    }
    std::reverse(change.removed.begin(), change.removed.end());
    return change;
}

void writeEntries(LogSession& session, const std::vector<const LogEntry*>& entries,
                  const LogUpdate& update) {
    std::vector<std::string> texts((entries.size() + linesPerPart - 1) / linesPerPart);
    forEachPart(texts.size(), usableCores(), [&](std::size_t index) {
        const std::size_t from = index * linesPerPart;
        const std::size_t to = std::min(entries.size(), from + linesPerPart);
        std::string& text = texts[index];
        text.reserve((to - from) * 64);
        for (std::size_t i = from; i < to; ++i) appendLogLine(text, *entries[i]);
    });
    rewriteLog(session, texts, update);
}

}  // namespace

void applyLogUpdate(LogSession& session, const LogUpdate& update) {
    // Nothing added and nothing removed: the log stays untouched.
    if (update.added.empty() && update.removed.empty()) return;
    const std::vector<const LogEntry*> updated =
        updatedEntries(session.current, update, session.synced);
    // Nothing added and nothing found to remove: the same.
    if (update.added.empty() && updated.size() == session.current.size()) return;
    writeEntries(session, updated, update);
}

void rewriteLogAs(LogSession& session, const std::vector<const LogEntry*>& entries) {
    if (!session.synced) {
        writeEntries(session, entries, LogUpdate{});
        return;
    }
    // What entries add to current and take from it is journaled, and the
    // log written as every machine places the same change.
    const LogUpdate change = changeBetween(session.current, entries);
    writeEntries(session, updatedEntries(session.current, change, true), change);
}

void rewriteLog(LogSession& session, const std::vector<std::string>& texts,
                const LogUpdate& update) {
    TextFile sorted;
    createReplacement(sorted, session.rewrite, sortPath(session.settings));
    // Each text is written where it stands, not copied to the file's buffer
    // first: the lines of a long log are megabytes.
    for (const std::string& text : texts) writeBytes(sorted.fd, text, sorted.name, sorted.path);
    LogChange change;
    if (session.synced) {
        // The entries that go: those of current that update removes.
        const std::vector<char> gone = lastEqualEntries(session.current, update.removed);
        for (std::size_t i = 0; i < gone.size(); ++i)
            if (gone[i]) change.removed.push_back(session.current[i]);
        change.added = update.added;
    }
    replaceLog(sorted, session.rewrite, change);
    session.rewrite.exists = true;
}

void endLogUpdate(LogSession& session) { endRewrite(session.rewrite); }

#include "store/log_update.h"

#include <algorithm>
#include <string>

#include "store/data_files.h"
#include "store/file_system.h"
#include "store/log_entries.h"
#include "store/log_scan.h"
#include "store/parallel.h"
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
    beginRewrite(session.rewrite, logPath(settings));
    readCurrentLog(session);
}

void beginDryRun(LogSession& session, const RateSettings& settings) {
    session.settings = settings;
    lookBeforeRewrite(session.rewrite, logPath(settings));
    readCurrentLog(session);
}

void readLogInTurn(LogSession& session) {
    lookInTurn(session.rewrite, logPath(session.settings));
    readCurrentLog(session);
}

std::vector<const LogEntry*> updatedEntries(const std::vector<LogEntry>& current,
                                            const LogUpdate& update) {
    const std::vector<char> gone = lastEqualEntries(current, update.removed);
    std::vector<const LogEntry*> kept;
    kept.reserve(current.size());
    for (std::size_t i = 0; i < current.size(); ++i)
        if (!gone[i]) kept.push_back(&current[i]);
    std::vector<const LogEntry*> added;
    added.reserve(update.added.size());
    for (const LogEntry& entry : update.added) added.push_back(&entry);
    return placeAsRecorded(kept, added);
}

// The lines of the new log, made over several cores a part at a time, each
// part's text apart, to be written out in order.
constexpr std::size_t linesPerPart = 4096;

void applyLogUpdate(LogSession& session, const LogUpdate& update) {
    const std::vector<const LogEntry*> updated = updatedEntries(session.current, update);
    // Nothing added and nothing found to remove: the log stays untouched.
    if (update.added.empty() && updated.size() == session.current.size()) return;
    std::vector<std::string> texts((updated.size() + linesPerPart - 1) / linesPerPart);
    forEachPart(texts.size(), usableCores(), [&](std::size_t index) {
        const std::size_t from = index * linesPerPart;
        const std::size_t to = std::min(updated.size(), from + linesPerPart);
        std::string& text = texts[index];
        text.reserve((to - from) * 64);
        for (std::size_t i = from; i < to; ++i) appendLogLine(text, *updated[i]);
    });
    rewriteLog(session, texts);
}

void rewriteLog(LogSession& session, const std::vector<std::string>& texts) {
    TextFile sorted;
    createReplacement(sorted, session.rewrite, sortPath(session.settings));
    // Each text is written where it stands, not copied to the file's buffer
    // first: the lines of a long log are megabytes.
    for (const std::string& text : texts) writeBytes(sorted.fd, text, sorted.name, sorted.path);
    replaceFile(sorted, session.rewrite);
    session.rewrite.exists = true;
}

void endLogUpdate(LogSession& session) { endRewrite(session.rewrite); }

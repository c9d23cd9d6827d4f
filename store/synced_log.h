#pragma once
// The one way the log is rewritten, synced or not: every writer of the log
// (recording, deleting, merge and import) takes its lock with
// beginLogRewrite and puts its replacement in place with replaceLog or
// eraseLog. In a data directory that is not synced these are beginRewrite,
// replaceFile and eraseRewriteTarget and nothing more (one look for
// MARLEK.SYN, outside the fault plan). In a synced one the log is first
// brought level with the journals, and the change goes into this machine's
// journal, flushed, before the log is replaced (store/sync_fold.h).

#include <string>
#include <string_view>
#include <vector>

#include "store/config_file.h"
#include "store/data_files.h"
#include "store/file_rewrite.h"
#include "store/log_scan.h"
#include "store/sync_fold.h"
#include "store/text_file.h"

// A data directory whose synced folder is away (store/sync_fold.h) is written
// as if not synced, and the first replaceLog or eraseLog of a run says so on
// standard error, "marlek: synced folder DIR is missing: the change is kept
// here and journaled when it is back", when this is announced: the
// subcommands announce it; the full-screen program does not, as the line
// would garble its screen. Off until turned on.
void announceFolderAway(bool announced);
// What is away, for that line: "synced folder DIR is missing".
std::string folderAwayText(const SyncedDirectory& directory);

// Takes the lock of the log of settings and looks at it, as beginRewrite;
// true when the data directory is synced, the log then level with the
// journals and its entries to be placed in the synced order
// (store/synced_order.h). Every turn of the log's lock begins here.
bool beginLogRewrite(Rewrite& rewrite, const RateSettings& settings);
// Whether the log of rewrite, begun with beginLogRewrite, is synced.
bool logRewriteSynced(const Rewrite& rewrite);
// Puts the replacement in place (replaceFile), the change journaled first.
void replaceLog(TextFile& temp, const Rewrite& rewrite, const LogChange& change);
// Erases the log (eraseRewriteTarget), the change journaled first.
void eraseLog(const Rewrite& rewrite, std::string_view tempName, const LogChange& change);

// A rewrite of the log of settings in a turn of its lock begun with
// beginLogRewrite, as rewriteTextFileInTurn makes a file's
// (store/text_file.h), SORTFILE.DAT its replacement: work(rewrite, old,
// replacement, synced, change) also puts in change what it adds and removes,
// which a synced log journals before the replacement takes its place, and
// places new entries in the synced order when synced.
template <typename Work>
void rewriteLogFileInTurn(const Rewrite& rewrite, const RateSettings& settings,
                          WhenMissing missing, const Work& work) {
    const std::string tempName = sortPath(settings);
    if (!rewrite.exists && missing == WhenMissing::leave) {
        eraseRewriteTarget(rewrite, tempName);  // anything left at tempName
        return;
    }
    TextFile old;
    if (rewrite.exists) openForReading(old, rewrite);
    TextFile replacement;
    createReplacement(replacement, rewrite, tempName);
    LogChange change;
    const Rewritten left = work(rewrite, old, replacement, logRewriteSynced(rewrite), change);
    if (old.fd >= 0) closeFile(old);
    if (left == Rewritten::replaced) {
        replaceLog(replacement, rewrite, change);
    } else {
        closeFile(replacement);
        eraseLog(rewrite, tempName, change);
    }
}

// The same as a whole turn of the log's lock.
template <typename Work>
void rewriteLogFile(const RateSettings& settings, WhenMissing missing, const Work& work) {
    Rewrite rewrite;
    beginLogRewrite(rewrite, settings);
    rewriteLogFileInTurn(rewrite, settings, missing, work);
    endRewrite(rewrite);
}

// The start of the full-screen program: a synced log brought level with the
// journals under its lock, before the main screen reads it; nothing at all
// when the log is level already, or not synced.
void foldInJournals(const RateSettings& settings);

// For the runs that only read the log: in a synced data directory with other
// machines' lines not yet applied, view is opened on the log with them
// applied, in memory (nothing is written) and true is given; otherwise
// false, and the caller reads the log on disk.
bool openFoldedLogView(LogView& view, const RateSettings& settings);

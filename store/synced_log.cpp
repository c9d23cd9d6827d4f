/*
 * Puts the journals between the writers of the log and the plain file rewrite. beginLogRewrite
 * records in the variables below which log is being rewritten and whether it is synced, and
 * replaceLog and eraseLog go by that record, so they have to follow it, one log rewrite at a time.
 * Folding at the start and the view in memory use a SyncedDirectory of their own and leave that
 * record alone.
 */
#include "store/data_files.h"
#include "store/synced_log.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "store/file_system.h"
#include "store/journal.h"
#include "store/log_file.h"

namespace {

// The synced data directory whose log's rewrite is under way, and the log
// as that rewrite names it.
SyncedDirectory active;
// False also while the folder is away; active.away then tells this from a directory that is not
// synced.
bool activeSynced = false;
std::string activeLog;

bool awayAnnounced = false;
bool awaySaid = false;

// A change of the log kept here while its folder is away, said once a run.
void sayIfAway(const Rewrite& rewrite) {
    // The name is compared so that the rewrite of another file does not set off the line about the
    // log.
    if (!awayAnnounced || awaySaid || active.away == FolderAway::no || rewrite.name != activeLog)
        return;
    awaySaid = true;
    std::fprintf(stderr, "marlek: %s: the change is kept here and journaled when it is back\n",
                 folderAwayText(active).c_str());
}

}  // namespace

void announceFolderAway(bool announced) { awayAnnounced = announced; }

std::string folderAwayText(const SyncedDirectory& directory) {
    const std::string folder = "synced folder " + directory.setting.folder;
    // Tested first because here the folder itself was reached, and awayError is of use only in the
    // cases below.
    if (directory.away == FolderAway::journal)
        return folder + " holds no journal of this machine (" +
               journalFileName(directory.setting.machine) + ")";
    if (directory.awayError == ENOENT || directory.awayError == ENOTDIR)
        return folder + " is missing";
    return folder + " cannot be reached (" + std::strerror(directory.awayError) + ")";
}

bool beginLogRewrite(Rewrite& rewrite, const RateSettings& settings) {
    beginRewrite(rewrite, logPath(settings));
    // The lock is taken before the sync state is read, so that another copy that keeps to the lock
    // cannot change the state between this reading and the fold.
    activeSynced = openSyncedDirectory(active, settings);
    activeLog = rewrite.name;
    if (activeSynced) foldJournals(active, rewrite);
    return activeSynced;
}

bool logRewriteSynced(const Rewrite& rewrite) { return activeSynced && rewrite.name == activeLog; }

void replaceLog(TextFile& temp, const Rewrite& rewrite, const LogChange& change) {
    if (!logRewriteSynced(rewrite)) {
        replaceFile(temp, rewrite);
        sayIfAway(rewrite);
        return;
    }
    // The order matters: stopped after this step, the journal has the change and the log lacks it,
    // which a later fold can make good; the other way round the change would be missing from the
    // journal. The log is noted last because the file to note is the new one.
    journalChange(active, change);
    replaceFile(temp, rewrite);
    noteLogWritten(active);
}

void eraseLog(const Rewrite& rewrite, std::string_view tempName, const LogChange& change) {
    if (!logRewriteSynced(rewrite)) {
        eraseRewriteTarget(rewrite, tempName);
        sayIfAway(rewrite);
        return;
    }
    journalChange(active, change);
    eraseRewriteTarget(rewrite, tempName);
    noteLogWritten(active);
}

void foldInJournals(const RateSettings& settings) {
    SyncedDirectory directory;
    // Looked at without the lock first, so a start with nothing to fold takes no lock at all.
    if (!openSyncedDirectory(directory, settings) || journalsLevel(directory)) return;
    Rewrite rewrite;
    beginRewrite(rewrite, logPath(settings));
    // Read again under the lock: another copy may have folded meanwhile.
    openSyncedDirectory(directory, settings);
    foldJournals(directory, rewrite);
    endRewrite(rewrite);
}

bool openFoldedLogView(LogView& view, const RateSettings& settings) {
    SyncedDirectory directory;
    std::vector<LogEntry> entries;
    // False here means that the caller has to read the log on disk; view is then untouched.
    if (!openSyncedDirectory(directory, settings) || !foldedInMemory(directory, entries))
        return false;
    // The folded log as a file in memory, which the readers read as they
    // read the log.
    int fd = ::memfd_create("MARLEK.DAT", MFD_CLOEXEC);
    if (fd < 0) failSystemCall(errno, "foldInMemory", logPath(settings), logPath(settings));
    std::string bytes;
    for (const LogEntry& entry : entries) bytes += logLineText(entry);
    writeBytes(fd, bytes, logPath(settings), logPath(settings));
    TextFile file;
    // The TextFile is filled in by hand, as there is no path to open. It bears the log's own name,
    // so that messages about it name the log.
    file.fd = fd;
    file.name = logPath(settings);
    file.path = file.name;
    file.reading = true;
    openLogView(view, file);
    ::close(fd);
    return true;
}

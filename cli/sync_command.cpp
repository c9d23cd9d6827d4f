/*
 * Joins the data directory to a synced folder, leaves it, compacts this machine's journal, or
 * folds in the other machines' journals and lists them all. parseSync settles which of these is
 * asked for; runSync checks a new folder first, then takes the log's lock and picks one branch by
 * the request and by whether the folder can be reached. Each branch sets the status and falls
 * through to the single endRewrite, so a new branch must not return early.
 */
#include "cli/sync_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "cli/entry_reader.h"
#include "cli/subcommand.h"
#include "cli/text_output.h"
#include "store/data_files.h"
#include "store/file_names.h"
#include "store/file_rewrite.h"
#include "store/file_system.h"
#include "store/journal.h"
#include "store/log_file.h"
#include "store/sync_fold.h"
#include "store/synced_log.h"
#include "store/system_calls.h"

namespace {

// The folder as every later run finds it, from any directory: its whole
// path. One that is not there, or no directory, ends the program.
std::string wholeFolderPath(const std::string& folder) {
    // A relative path would change its meaning with the directory of a later run, so the resolved
    // one is kept. Messages still name the folder as the user typed it.
    std::string whole;
    if (!sysRealPath(folder, whole)) failSystemCall(errno, "sync", folder, folder);
    struct stat info;
    if (sysStat(whole, info) != 0) failSystemCall(errno, "sync", folder, whole);
    if (!S_ISDIR(info.st_mode)) failFileOperation(3, "sync", folder);
    return whole;
}

// The data directory lies in folder (or is it): the log would be synced.
bool dataDirectoryIn(const std::string& dataDirectory, const std::string& folder) {
    // An empty data directory stands for the current one. Links are resolved here as for the
    // folder, or the two paths could not be compared.
    std::string whole;
    if (!sysRealPath(dataDirectory.empty() ? "." : dataDirectory, whole))
        failSystemCall(errno, "sync", dataDirectory, dataDirectory);
    // The slash is part of the prefix, so /home/sync2 does not count as lying in /home/sync. The
    // root already ends in one and gets no second.
    return whole == folder || whole.rfind(folder == "/" ? "/" : folder + "/", 0) == 0;
}

// Only 1 takes the singular: "1 entry", "0 entries".
std::string counted(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Meant to run after foldJournals, so that what is listed as not yet applied is what the fold had
// to leave.
void showJournals(const SyncedDirectory& directory) {
    TextOutput out;
    putText(out, "Synced with " + directory.setting.folder + " as machine " +
                     directory.setting.machine + ".\n");
    for (const JournalSummary& journal : summarizeJournals(directory)) {
        const bool own = journal.machine == directory.setting.machine;
        std::string line = "  " + journal.machine + (own ? " (this machine)" : "") + ": " +
                           counted(journal.added, "entry added", "entries added") + ", " +
                           counted(journal.removed, "deleted", "deleted") + ", in " +
                           counted(journal.lines, "line", "lines");
        // This machine's own journal records what is already in its log, so applied or not is said
        // of the others only.
        if (!own)
            line += journal.unapplied == 0
                        ? ", all applied here"
                        : ", " + counted(journal.unapplied, "line", "lines") + " not yet applied";
        if (journal.cutShort) line += "; a line still coming";
        putText(out, line + "\n");
    }
    flushOutput(out);
}

}  // namespace

Parsed parseSync(Arguments& args, SyncOptions& options) {
    static const option longOptions[] = {{"off", no_argument, nullptr, 'o'},
                                         {"compact", no_argument, nullptr, 'c'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    // The options are only noted here; what goes together is judged after the scan, in whatever
    // order they came.
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        if (code == 'o') options.off = true;
        if (code == 'c') options.compact = true;
    }
    const std::vector<std::string_view> operands = operandsOf(args);
    if (options.off && options.compact)
        usageProblem(args, "--off and --compact do not go together");
    // An empty folder in the options means that no DIR was given. An empty operand is therefore
    // refused, or it would pass for a plain 'marlek sync'.
    if (!operands.empty()) {
        if (options.off || options.compact)
            usageProblem(args, std::string(options.off ? "--off" : "--compact") +
                                   " takes no DIR");
        else if (operands[0].empty())
            usageProblem(args, "DIR may not be empty");
        else if (operands.size() > 1)
            usageProblem(args, "unexpected argument " + quoted(operands[1]));
        else
            options.folder = operands[0];
    }
    return parseOutcome(args);
}

int runSync(const SyncOptions& options) {
    const RateSettings settings = subcommandRates();
    std::string folder;
    if (!options.folder.empty()) {
        folder = wholeFolderPath(options.folder);
        // Checked before the lock is taken, so this return leaves nothing to release.
        if (dataDirectoryIn(settings.dataDirectory, folder)) {
            std::fprintf(stderr,
                         "marlek: sync: the data directory is in %s; the log must stay out of "
                         "the synced folder\n",
                         options.folder.c_str());
            return usageStatus;
        }
    }
    // Every step under the lock of the data directory, as the log's rewrites.
    Rewrite rewrite;
    beginRewrite(rewrite, logPath(settings));
    SyncedDirectory directory;
    const bool reached = openSyncedDirectory(directory, settings);
    // A folder that is away still counts as synced; only one neither reached nor away means that
    // this directory was never joined or was turned off.
    const bool synced = reached || directory.away != FolderAway::no;
    int status = 0;
    // Stops only a second join of the folder already set. Joining another folder goes on to the
    // next branch.
    if (!folder.empty() && folder == directory.setting.folder &&
        directory.away == FolderAway::journal) {
        // Joined again, the folder would not tell what this machine wrote.
        std::fprintf(stderr, "marlek: sync: %s; nothing joined\n",
                     folderAwayText(directory).c_str());
        status = 1;
    } else if (!folder.empty()) {
        const FoldOutcome outcome = joinFolder(directory, rewrite, folder);
        TextOutput out;
        putText(out, "Synced with " + folder + " as machine " + directory.setting.machine + ": " +
                         counted(outcome.journaled, "entry", "entries") + " journaled, " +
                         std::to_string(outcome.added) + " folded in.\n");
        flushOutput(out);
    } else if (!synced && options.compact) {
        std::fputs("marlek: sync: this data directory is not synced ('marlek sync DIR' joins it to "
                   "a synced folder)\n",
                   stderr);
        // Compacting needs a synced directory, so this is an error, while --off or a plain sync
        // below has nothing to do and ends with 0.
        status = usageStatus;
    } else if (!synced) {
        // Nothing to show, or to stop.
        std::fputs("This data directory is not synced.\n", stdout);
    } else if (options.off) {
        // Copied before the setting is cleared, as the message still needs it. The machine's name
        // stays in the setting written. This branch comes before those for a folder out of reach,
        // so sync can be turned off while the folder is away.
        const std::string was = directory.setting.folder;
        directory.setting.folder.clear();
        writeSyncSetting(settings.dataDirectory, directory.setting);
        TextOutput out;
        putText(out, "Sync with " + was + " off; the log and the journals stay as they are.\n");
        flushOutput(out);
    } else if (!reached && options.compact) {
        std::fprintf(stderr, "marlek: sync --compact: %s; nothing compacted\n",
                     folderAwayText(directory).c_str());
        status = 1;
    } else if (!reached) {
        // Where it syncs; the journals wait for the folder.
        TextOutput out;
        // The status stays 0: a folder that is away is a state to show, not a failure, unless
        // compacting was asked for.
        putText(out, "Synced with " + directory.setting.folder + " as machine " +
                         directory.setting.machine + ".\n");
        flushOutput(out);
        std::fprintf(stderr, "marlek: sync: %s: changes are kept here and journaled when it is back\n",
                     folderAwayText(directory).c_str());
    } else if (options.compact) {
        // Folds first, so that the other machines' entries are in the log before this machine's
        // journal is rewritten.
        foldJournals(directory, rewrite);
        std::string waitingFor;
        // On false, waitingFor names a machine that is still behind; its unread lines would be
        // lost to it by compacting.
        if (compactJournal(directory, waitingFor)) {
            TextOutput out;
            putText(out, "Compacted " + journalFileName(directory.setting.machine) + ".\n");
            flushOutput(out);
        } else {
            std::fprintf(stderr,
                         "marlek: sync --compact: machine %s has not yet applied all of this "
                         "machine's journal; nothing compacted\n",
                         waitingFor.c_str());
            status = 1;
        }
    } else {
        // The fold comes before the list, which then shows the state this run leaves behind.
        foldJournals(directory, rewrite);
        showJournals(directory);
    }
    endRewrite(rewrite);
    return status;
}

#include "cli/merge_command.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "cli/entry_reader.h"
#include "cli/entry_rows.h"
#include "cli/merge_file_command.h"
#include "cli/subcommand.h"
#include "cli/text_output.h"
#include "merge/table_merge.h"
#include "store/data_files.h"
#include "store/file_names.h"
#include "store/journal.h"
#include "store/log_entries.h"
#include "store/log_scan.h"
#include "store/log_update.h"
#include "store/sync_state.h"

namespace {

// A copy read whole, and which file it is.
struct Copy {
    std::vector<LogEntry> entries;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// What a name the user gave stands for, looked at before anything is read.
struct Named {
    bool found = false;   // not found: the reading ends with its runtime error
    bool stream = false;  // a pipe or FIFO, read to its end
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

Named lookAt(const std::string& name) {
    Named named;
    std::string path;
    struct stat info;
    if (findName(name, path, info) != 0) return named;
    named.found = true;
    named.stream = S_ISFIFO(info.st_mode);
    named.device = info.st_dev;
    named.inode = info.st_ino;
    return named;
}

// Only lines that report reads come in: a date that cannot be told is a
// damaged line here, whatever the log itself holds.
void readCopy(const std::string& name, bool stream, Copy& copy) {
    LogView view;
    if (stream)
        openStreamLogView(view, name);
    else
        openLogView(view, name);
    copy.device = view.device;
    copy.inode = view.inode;
    readDatedLogEntries(view, copy.entries);
    closeLogView(view);
}

// The copy is the log itself, by another name or a link: merged it would
// add nothing, and --remove would take the log away.
bool isTheLog(const Copy& copy, const Rewrite& log) {
    return log.exists && log.device == copy.device && log.inode == copy.inode;
}

// Two names found of one file.
bool sameFile(const Named& a, const Named& b) {
    return a.found && b.found && a.device == b.device && a.inode == b.inode;
}

// A file that --remove must leave where it is, and what it is.
struct OwnFile {
    Named named;
    const char* what = nullptr;
};

// The journals of the synced folder, and their replacements while `sync
// --compact` writes them (MACHINE.TMP), put in files.
void addJournalsOf(const std::string& folder, std::vector<OwnFile>& files) {
    DIR* listed = ::opendir(folder.c_str());
    if (listed == nullptr) return;  // away: nothing of it to remove
    while (const dirent* item = ::readdir(listed)) {
        const std::string name = item->d_name;
        std::string machine;
        if (journalMachineOf(name, machine)) {
            files.push_back({lookAt(folder + "/" + name), "a journal of the synced folder"});
        } else if (journalReplacementMachineOf(name, machine)) {
            files.push_back(
                {lookAt(folder + "/" + name), "where a journal's replacement is written"});
        }
    }
    ::closedir(listed);
}

// The files that the log's rewrites keep beside it are no copies to
// remove: the lock gone while held lets the next copy of marlek lock a new
// file beside one still waiting on the old, two rewrites at once; a
// replacement's name is gone by then, renamed over its file; the open
// sessions, read empty, may have gained one by the time they would go. Nor
// are a synced log's: without its setting the data directory is no longer
// synced, without its positions a run joins again, and a journal gone from
// the folder is gone from every machine the sync engine reaches. A conflict
// copy in the folder that is no journal may go.
std::vector<OwnFile> logsOwnFiles(const RateSettings& settings) {
    const std::string prefix = directoryPrefixOf(logPath(settings));
    const std::pair<std::string, const char*> own[] = {
        {lockPath(prefix), "the lock of the log"},
        {prefix + sortName, "where the log's replacement is written"},
        {sessionsPath(settings), "the file of the open sessions"},
        {sessionsTempPath(settings), "where the open sessions' replacement is written"},
        {prefix + syncSettingName, "the sync setting (the machine id and the synced folder)"},
        {prefix + syncSettingTempName, "where the sync setting's replacement is written"},
        {prefix + positionsName, "the journal positions (how far each journal is applied)"},
        {prefix + positionsTempName, "where the journal positions' replacement is written"},
    };
    std::vector<OwnFile> files;
    for (const auto& [path, what] : own) files.push_back({lookAt(path), what});
    SyncSetting setting;
    if (readSyncSetting(settings.dataDirectory, setting) && !setting.folder.empty()) {
        files.push_back({lookAt(setting.folder), "the synced folder"});
        addJournalsOf(setting.folder, files);
    }
    return files;
}

int usageFault(const std::string& text) {
    std::fprintf(stderr, "marlek: merge: %s\n", text.c_str());
    return usageStatus;
}

}  // namespace

Parsed parseMerge(Arguments& args, MergeOptions& options) {
    static const option longOptions[] = {{"base", required_argument, nullptr, 'b'},
                                         {"dry-run", no_argument, nullptr, 'n'},
                                         {"remove", no_argument, nullptr, 'r'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        if (code == 'b') {
            options.base = optarg;
            if (options.base.empty()) usageProblem(args, "--base needs a file");
        } else if (code == 'n') {
            options.dryRun = true;
        } else if (code == 'r') {
            options.remove = true;
        }
    }
    for (std::string_view operand : operandsOf(args)) options.files.emplace_back(operand);
    if (options.files.empty())
        usageProblem(args, "needs a FILE to merge");
    else if (!options.base.empty() && options.files.size() > 1)
        usageProblem(args, "--base takes one FILE, not " + std::to_string(options.files.size()));
    return parseOutcome(args);
}

int runMerge(const MergeOptions& options) {
    const RateSettings settings = subcommandRates();
    // What --remove would do wrong is refused before anything is read: a
    // pipe has no name to remove, the base must stay for the next merge, and
    // the log's own files stay with it (a synced log's would not read as a
    // log, and would end the merge as damaged).
    const Named baseNamed = options.base.empty() ? Named{} : lookAt(options.base);
    const std::vector<OwnFile> ownFiles =
        options.remove ? logsOwnFiles(settings) : std::vector<OwnFile>{};
    std::vector<Named> looked;
    for (const std::string& file : options.files) {
        const Named& copy = looked.emplace_back(lookAt(file));
        if (!options.remove || !copy.found) continue;
        if (copy.stream) return usageFault(file + " is a pipe, which --remove cannot remove");
        if (sameFile(baseNamed, copy))
            return usageFault(file + " is the base, which --remove would remove");
        for (const OwnFile& own : ownFiles)
            if (sameFile(own.named, copy))
                return usageFault(file + " is " + own.what + ", which --remove would remove");
    }
    // Every copy is read before the lock is taken; a damaged line ends the
    // program here, with nothing written.
    // A file named twice (w.DAT ./w.DAT, a link and its target) is one copy,
    // read and merged once: a pipe read twice would wait for a writer gone.
    std::vector<Copy> copies;
    std::vector<std::string> files;
    Copy base;
    bool baseRead = false;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        const std::string& file = options.files[i];
        bool named = false;
        for (std::size_t j = 0; j < i; ++j) named = named || sameFile(looked[j], looked[i]);
        if (named) continue;
        Copy copy;
        readCopy(file, looked[i].stream, copy);
        if (sameFile(baseNamed, looked[i])) {
            base.entries = copy.entries;
            baseRead = true;
        }
        copies.push_back(std::move(copy));
        files.push_back(file);
    }
    if (!options.base.empty() && !baseRead) readCopy(options.base, baseNamed.stream, base);

    LogSession session;
    beginLogSession(session, settings, options.dryRun);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (isTheLog(copies[i], session.rewrite)) {
            endLogUpdate(session);
            std::fprintf(stderr, "marlek: merge: %s is the log itself\n", files[i].c_str());
            return usageStatus;
        }
    }
    // Each copy in turn into the log as the ones before left it; the log
    // the last leaves, in the order its merge decided, is the one written.
    std::vector<LogEntry> removed;
    std::vector<LogEntry> added;
    std::vector<LogEntry> log;  // as the copies before left it
    const std::vector<LogEntry>* ours = &session.current;
    std::vector<const LogEntry*> decided;  // into *ours and the last copy
    std::string conflicts;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EntryMerge merge;
        mergeEntries(*ours, base.entries, copies[i].entries, merge);
        for (const LogEntry* entry : merge.removed) removed.push_back(*entry);
        for (const LogEntry* entry : merge.added) added.push_back(*entry);
        conflicts += conflictLines(merge.conflicts, "the log", files[i]);
        decided = std::move(merge.merged);
        if (i + 1 == copies.size()) break;
        std::vector<LogEntry> merged;
        merged.reserve(decided.size());
        for (const LogEntry* entry : decided) merged.push_back(*entry);
        log = std::move(merged);
        ours = &log;
    }
    // The rows are made before anything is written: a cost too large to show
    // ends the program with every file as it was.
    std::string rows;
    for (const auto& [entries, sign] : {std::pair{&removed, "- "}, std::pair{&added, "+ "}})
        for (const LogEntry& entry : *entries) putChangeRow(rows, sign, entry);
    rows +=
        std::to_string(added.size()) + " added, " + std::to_string(removed.size()) + " removed\n";

    // Nothing added and nothing removed: the log stays untouched.
    if (!options.dryRun && (!added.empty() || !removed.empty())) rewriteLogAs(session, decided);
    // What changed is told before any copy goes, so that a removal that
    // fails still leaves the rows of what the log took.
    TextOutput out;
    putText(out, rows);
    flushOutput(out);
    std::fputs(conflicts.c_str(), stderr);
    // The log is on disk with every entry of each copy: only now may the
    // copies go, by every name they were given.
    if (!options.dryRun && options.remove) eraseFiles(options.files);
    endLogUpdate(session);
    return conflicts.empty() ? 0 : conflictStatus;
}

#include "cli/merge_command.h"

#include <cstdio>

#include "cli/entry_reader.h"
#include "cli/merge_file_command.h"
#include "cli/subcommand.h"
#include "cli/text_output.h"
#include "store/entry_merge.h"
#include "store/file_names.h"
#include "store/log_entries.h"
#include "store/log_scan.h"
#include "store/log_update.h"

namespace {

// A copy read whole, and which file it is.
struct Copy {
    std::vector<LogEntry> entries;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Only lines that report reads come in: a date that cannot be told is a
// damaged line here, whatever the log itself holds.
void readCopy(const std::string& name, Copy& copy) {
    LogView view;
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
    // Every copy is read before the lock is taken; a damaged line ends the
    // program here, with nothing written.
    // A file named twice (w.DAT ./w.DAT) is one copy, merged and removed once.
    std::vector<Copy> copies;
    std::vector<std::string> files;
    for (const std::string& file : options.files) {
        Copy copy;
        readCopy(file, copy);
        bool named = false;
        for (const Copy& earlier : copies)
            named = named || (earlier.device == copy.device && earlier.inode == copy.inode);
        if (named) continue;
        copies.push_back(std::move(copy));
        files.push_back(file);
    }
    Copy base;
    if (!options.base.empty()) readCopy(options.base, base);

    LogSession session;
    if (options.dryRun)
        beginDryRun(session, settings);
    else
        beginLogUpdate(session, settings);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (isTheLog(copies[i], session.rewrite)) {
            endLogUpdate(session);
            std::fprintf(stderr, "marlek: merge: %s is the log itself\n", files[i].c_str());
            return usageStatus;
        }
    }
    // Each copy in turn into the log as the ones before left it.
    LogUpdate update;
    std::vector<LogEntry> log = session.current;
    std::string conflicts;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EntryMerge merge;
        mergeEntries(log, base.entries, copies[i].entries, merge);
        for (const LogEntry* entry : merge.removed) update.removed.push_back(*entry);
        for (const LogEntry* entry : merge.added) update.added.push_back(*entry);
        conflicts += conflictLines(merge.conflicts, "the log", files[i]);
        std::vector<LogEntry> merged;
        merged.reserve(merge.merged.size());
        for (const LogEntry* entry : merge.merged) merged.push_back(*entry);
        log = std::move(merged);
    }
    // The rows are made before anything is written: a cost too large to show
    // ends the program with every file as it was.
    std::string rows;
    for (const auto& [entries, sign] :
         {std::pair{&update.removed, "- "}, std::pair{&update.added, "+ "}})
        for (const LogEntry& entry : *entries) rows += sign + entryRow(entry) + '\n';
    rows += std::to_string(update.added.size()) + " added, " +
            std::to_string(update.removed.size()) + " removed\n";

    if (!options.dryRun) applyLogUpdate(session, update);
    // What changed is told before any copy goes, so that a removal that
    // fails still leaves the rows of what the log took.
    TextOutput out;
    putText(out, rows);
    flushOutput(out);
    std::fputs(conflicts.c_str(), stderr);
    // The log is on disk with every entry of each copy: only now may the
    // copies go.
    if (!options.dryRun && options.remove)
        for (const std::string& file : files) eraseFile(file);
    endLogUpdate(session);
    return conflicts.empty() ? 0 : conflictStatus;
}

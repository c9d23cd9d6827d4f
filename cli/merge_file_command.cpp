#include "cli/merge_file_command.h"

#include <cstdio>

#include "cli/entry_rows.h"
#include "merge/file_merge.h"

Parsed parseMergeFile(Arguments& args, MergeFileOptions& options) {
    static const option longOptions[] = {{"help", no_argument, nullptr, 'h'}, {}};
    while (nextOption(args, "h", longOptions) != -1) {
    }
    const std::vector<std::string_view> operands = operandsOf(args);
    if (operands.size() < 3) {
        usageProblem(args, "needs OURS, BASE and THEIRS");
    } else if (operands.size() > 4) {
        usageProblem(args, "unexpected argument " + quoted(operands[4]));
    } else {
        options.ours = operands[0];
        options.base = operands[1];
        options.theirs = operands[2];
        if (operands.size() == 4) options.path = operands[3];
    }
    return parseOutcome(args);
}

int runMergeFile(const MergeFileOptions& options) {
    // git's files are temporary: a message names the side, and the log as
    // the repository knows it when git gave its path.
    const std::string of = options.path.empty() ? "" : " of " + options.path;
    LogFileMerge merge;
    beginLogFileMerge(merge, options.ours, options.base, options.theirs,
                      {"ours" + of, "base" + of, "theirs" + of});
    // Put into words before anything is written: a cost too large to show
    // ends the program with the log as it was.
    const std::string conflicts = conflictLines(merge.conflicts, "ours", "theirs");
    finishLogFileMerge(merge);
    std::fputs(conflicts.c_str(), stderr);
    return conflicts.empty() ? 0 : conflictStatus;
}

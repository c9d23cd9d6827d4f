#pragma once
// `marlek merge`: other copies of the log (a synced folder's conflict
// copies, a log brought from another machine) folded into the data
// directory's log, under the lock, as one rewrite.

#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"

struct MergeOptions {
    std::string base;  // --base: the copy FILE and the log both came from
    bool dryRun = false;
    bool remove = false;
    std::vector<std::string> files;
};

inline constexpr std::string_view mergeUsage =
    "Usage: marlek merge [--base BASE] [--dry-run] [--remove] FILE...\n"
    "Folds the entries of each FILE, another copy of the log, into the log of the\n"
    "data directory, under the lock, as one rewrite; each entry added goes where\n"
    "recording it would put it.\n"
    "\n"
    "Without --base, the entries of FILE that the log lacks are added: of an\n"
    "entry held in both, the larger count stays. With --base, the copy that the\n"
    "log and FILE (one only) both came from, the merge is three-way as in\n"
    "merge-file: deletes made in FILE hold too. FILE and BASE may be pipes or\n"
    "FIFOs, such as the shell's <(git show HEAD:MARLEK.DAT), read to their end.\n"
    "\n"
    "Options:\n"
    "  --base BASE   merge three-way from BASE (with one FILE)\n"
    "  --dry-run     print what would change, change nothing (only reads, so\n"
    "                works on a log it may not write)\n"
    "  --remove      remove each FILE once its entries are in the log, by every\n"
    "                name given (a link goes, not what it names unless named)\n"
    "  -h, --help    show this help and exit\n"
    "\n"
    "Prints '+ ' and the entry for each entry added, '- ' and the entry for each\n"
    "removed, then 'N added, M removed'. Exit status: 0 merged; 1 merged with\n"
    "conflicts (--base: an entry corrected in two ways, both kept, each named on\n"
    "standard error); 106 a damaged line (nothing written); 64 a usage error,\n"
    "such as a FILE that is the log itself or, with --remove, a FILE that is the\n"
    "base or a pipe (nothing read, written or removed).\n";

Parsed parseMerge(Arguments& args, MergeOptions& options);
int runMerge(const MergeOptions& options);

#pragma once
// `marlek merge-file OURS BASE THEIRS [PATH]`: git's merge driver for the
// log. The entries of THEIRS merged into OURS from BASE as values, written
// over OURS; PATH, the log as the repository knows it, for the messages.

#include <string>
#include <string_view>

#include "cli/arguments.h"

struct MergeFileOptions {
    std::string ours;
    std::string base;
    std::string theirs;
    std::string path;  // git's %P; empty when not given
};

// The status of a merge with conflicts: git then reports the file as in
// conflict, while a status above 128 would fail the merge.
inline constexpr int conflictStatus = 1;

inline constexpr std::string_view mergeFileUsage =
    "Usage: marlek merge-file OURS BASE THEIRS [PATH]\n"
    "Merges the log THEIRS into the log OURS, from BASE, the copy both came from,\n"
    "and writes the result over OURS: the argument order of git merge-file, for\n"
    "git's merge driver (driver = marlek merge-file %A %O %B %P). PATH, the log's\n"
    "path in the repository, names it in the messages.\n"
    "\n"
    "Entries are values: the same stamp, time on line and rates make the same\n"
    "entry, whatever its line end or the text of its numbers. An entry added on\n"
    "either side is added (once when added on both), a delete on either side\n"
    "holds, and the result stands in date order as recording puts it, in the\n"
    "log's own form. Only lines that report reads are taken: any other line of\n"
    "the three is damaged, named by its side and PATH (\"marlek: theirs of\n"
    "MARLEK.DAT line 3: not a month name in the month field\").\n"
    "\n"
    "Options:\n"
    "  -h, --help    show this help and exit\n"
    "\n"
    "Exit status: 0 merged; 1 merged with conflicts (an entry of BASE corrected\n"
    "on both sides in two ways: both corrections kept, each conflict named on\n"
    "standard error); 106 a damaged line (nothing written); 64 a usage error.\n";

Parsed parseMergeFile(Arguments& args, MergeFileOptions& options);
int runMergeFile(const MergeFileOptions& options);

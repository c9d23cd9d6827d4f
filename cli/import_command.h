#pragma once
// `marlek import`: the entries of another tool's file (timewarrior's export,
// hledger's timeclock file) or of Marlek's own CSV or JSON export, added to
// the log under the lock as one rewrite, each where recording it would put
// it, none that the log already holds.

#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/import_formats.h"
#include "cli/usage_text.h"

struct ImportOptions {
    const ImportFormat* format = nullptr;  // a row of importFormats
    bool dryRun = false;
    std::string file = "-";  // "-": standard input
};

constexpr void putImportUsage(UsageText& text) {
    putFormatsUsage(text, "import", importFormats, " [--dry-run] [FILE]\n",
                    "Adds the entries of FILE (standard input without FILE or with -) to the log,\n"
                    "under the lock, as one rewrite; each goes where recording it would put it.\n");
    putUsage(text,
             "\n"
             "The intervals of timewarrior and timeclock are priced at the rates of\n"
             "MARLEK.CFG (or the defaults), as a recording is: the time on line is the\n"
             "interval rounded to the nearest minute, stamped at its start. An entry that\n"
             "the log already holds, at the same stamp for the same time on line, is not\n"
             "added again, so a file imported twice adds nothing the second time.\n"
             "\n"
             "Options:\n"
             "  --format F   the format of FILE (required)\n"
             "  --dry-run    print what would be added, change nothing\n"
             "  -h, --help   show this help and exit\n"
             "\n"
             "Prints '+ ' and the entry for each entry added, then 'N added, M already in\n"
             "the log', with ', R repeated in the file' for the copies of an interval that\n"
             "FILE gives more than once (M then only when not 0), and ', K skipped (still\n"
             "open)'. Exit status: 0 imported; 106 a malformed line, element or field, a\n"
             "date the calendar lacks, a year before 1900, JSON nested too deep or an\n"
             "interval of 100 hours or more (named on standard error; nothing added); 5 a\n"
             "directory or a device as FILE; 64 a usage error.\n");
}

inline constexpr std::string_view importUsage = builtUsage<putImportUsage>();

Parsed parseImport(Arguments& args, ImportOptions& options);
int runImport(const ImportOptions& options);

#include "cli/command_line.h"

#include <csignal>

#include "cli/add_command.h"
#include "cli/import_command.h"
#include "cli/log_export.h"
#include "cli/log_report.h"
#include "cli/merge_command.h"
#include "cli/merge_file_command.h"
#include "cli/sync_command.h"
#include "cli/text_output.h"
#include "store/file_lock.h"

namespace {

struct HelpOptions {
    const Subcommand* subject = nullptr;  // none: the program's help
};

Parsed parseHelp(Arguments& args, HelpOptions& options);
int runHelp(const HelpOptions& options);

constexpr std::string_view helpUsage =
    "Usage: marlek help [COMMAND]\n"
    "Shows the help of marlek, or of COMMAND (the same as 'marlek COMMAND --help').\n";

// Every subcommand, named here once.
constexpr Subcommand table[] = {
    {"add", "DURATION [--at \"YYYY-MM-DD HH:MM\"]",
     "record a time on line (H:MM or minutes), stamped now or then", addUsage,
     startSubcommand<AddOptions, parseAdd, runAdd>},
    {"report",
     "[--by year|month|day] [--from DATE] [--to DATE] [--chart]\n         [--color[=WHEN]]",
     "the entries, time on line and cost of each period, and their total", reportUsage,
     startSubcommand<ReportOptions, parseReport, runReport>},
    {"export",
     "--format csv|json|journal|timeclock [--from DATE] [--to DATE]\n"
     "         [--account NAME] [--against NAME]",
     "every entry, for a spreadsheet, a script or an accounting program", exportUsage,
     startSubcommand<ExportOptions, parseExport, runExport>},
    {"merge-file", "OURS BASE THEIRS [PATH]",
     "merge two copies of the log from their base into OURS (git's merge driver)", mergeFileUsage,
     startSubcommand<MergeFileOptions, parseMergeFile, runMergeFile>},
    {"merge", "[--base BASE] [--dry-run] [--remove] FILE...",
     "fold other copies of the log into the data directory's log", mergeUsage,
     startSubcommand<MergeOptions, parseMerge, runMerge>},
    {"import", "--format timewarrior|timeclock|csv|json [--dry-run] [FILE]",
     "add the sessions of timewarrior or a timeclock file, or marlek's own export", importUsage,
     startSubcommand<ImportOptions, parseImport, runImport>},
    {"sync", "[DIR | --off | --compact]",
     "keep the log level with other machines' through a synced folder DIR", syncUsage,
     startSubcommand<SyncOptions, parseSync, runSync>},
    {"help", "[COMMAND]", "show this help, or the help of COMMAND", helpUsage,
     startSubcommand<HelpOptions, parseHelp, runHelp>},
};

Parsed parseHelp(Arguments& args, HelpOptions& options) {
    static const option longOptions[] = {{"help", no_argument, nullptr, 'h'}, {}};
    while (nextOption(args, "h", longOptions) != -1) {
    }
    const std::vector<std::string_view> operands = operandsOf(args);
    if (!operands.empty()) {
        options.subject = findSubcommand(operands[0]);
        if (options.subject == nullptr)
            usageProblem(args, "unknown command " + quoted(operands[0]));
        else if (operands.size() > 1)
            usageProblem(args, "unexpected argument " + quoted(operands[1]));
    }
    return parseOutcome(args);
}

int runHelp(const HelpOptions& options) {
    if (options.subject != nullptr) return printUsage(options.subject->usage);
    return printUsage(programUsage());
}

}  // namespace

std::span<const Subcommand> subcommands() { return table; }

const Subcommand* findSubcommand(std::string_view name) {
    for (const Subcommand& subcommand : table)
        if (subcommand.name == name) return &subcommand;
    return nullptr;
}

std::string programUsage() {
    std::string usage =
        "Usage: marlek [-C DIR] [COMMAND [OPTION]...]\n"
        "Keeps a log of the time spent on line and what it cost.\n"
        "With no command, marlek starts the full-screen program.\n"
        "\n"
        "Commands:\n";
    for (const Subcommand& subcommand : subcommands()) {
        usage += "  ";
        usage += subcommand.name;
        usage += ' ';
        usage += subcommand.synopsis;
        usage += "\n        ";
        usage += subcommand.summary;
        usage += '\n';
    }
    usage +=
        "\n"
        "Options:\n"
        "  -C DIR        run as if started in DIR (its MARLEK.CFG, its data directory)\n"
        "  -h, --help    show this help and exit\n"
        "  --version     show the version and exit\n"
        "\n"
        "'marlek COMMAND --help' shows the options of a command. DATE is YYYY-MM-DD.\n"
        "Exit status: 0 on success, 64 for a usage error, otherwise the number of the\n"
        "runtime error (106 for a damaged line of the log).\n";
    return usage;
}

ProgramLine parseProgramLine(int argc, char** argv) {
    ProgramLine line;
    Arguments args;
    args.count = argc;
    args.values = argv;
    static const option longOptions[] = {
        {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {}};
    bool version = false;
    for (int code; (code = nextOption(args, "+C:h", longOptions)) != -1;) {
        if (code == 'V') {
            version = true;
        } else if (code == 'C') {
            if (*optarg == '\0') usageProblem(args, "-C needs a directory");
            line.directories.emplace_back(optarg);
        }
    }
    if (args.error == "-C needs a value") args.error = "-C needs a directory";
    line.first = optind;
    if (version && argc > 2) usageProblem(args, "--version takes no arguments");
    if (line.first < argc) {
        line.subcommand = findSubcommand(argv[line.first]);
        if (line.subcommand == nullptr)
            usageProblem(args, "unknown command " + quoted(argv[line.first]));
    }
    if (!args.error.empty()) {
        line.request = ProgramRequest::usageError;
        line.error = args.error;
    } else if (version) {
        line.request = ProgramRequest::version;
    } else if (args.helpAsked) {
        line.request = ProgramRequest::help;
    } else if (line.subcommand != nullptr) {
        line.request = ProgramRequest::subcommand;
    }
    return line;
}

bool runCommandLine(int argc, char** argv, int& status) {
    const ProgramLine line = parseProgramLine(argc, argv);
    if (line.request == ProgramRequest::fullScreen) {
        enterDirectories(line.directories);
        return false;
    }
    // A reader that stops early (| head) ends the output by SIGPIPE, status
    // 141, even when the caller left the signal ignored (a systemd service
    // does): else the write's EPIPE would pass for a printer's fault, 160.
    std::signal(SIGPIPE, SIG_DFL);
    switch (line.request) {
        case ProgramRequest::usageError: status = usageError(line.error, programUsage()); break;
        case ProgramRequest::help:
            status =
                printUsage(line.subcommand != nullptr ? line.subcommand->usage : programUsage());
            break;
        case ProgramRequest::version: status = printVersion(); break;
        default: {
            // A subcommand kept waiting for the lock says so on standard error.
            announceLockWaits(true);
            SubcommandCall call;
            call.args.count = argc - line.first;
            call.args.values = argv + line.first;
            call.args.name = line.subcommand->name;
            call.directories = line.directories;
            call.usage = line.subcommand->usage;
            status = line.subcommand->start(call);
        }
    }
    return true;
}

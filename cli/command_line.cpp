/*
 * Splits a command line in two stages: parseProgramLine reads the options before the subcommand's
 * name, and runCommandLine hands the name and what follows to the start function of its row in the
 * table. The same table feeds the lookup by name and the program's help. That help is not written
 * out by hand: each synopsis is cut from the subcommand's own usage, its listed options spelt out,
 * and wrapped again for the narrower place it gets.
 */
#include "cli/command_line.h"

#include <csignal>

#include "cli/add_command.h"
#include "cli/check_command.h"
#include "cli/delete_command.h"
#include "cli/export_command.h"
#include "cli/import_command.h"
#include "cli/merge_command.h"
#include "cli/merge_file_command.h"
#include "cli/report_command.h"
#include "cli/run_command.h"
#include "cli/session_commands.h"
#include "cli/sync_command.h"
#include "cli/text_output.h"
#include "store/file_lock.h"
#include "store/synced_log.h"

namespace {

struct HelpOptions {
    const Subcommand* subject = nullptr;  // none: the program's help
};

// Declared ahead of the table because its last row needs both as template arguments, while their
// bodies look things up in the table.
Parsed parseHelp(Arguments& args, HelpOptions& options);
int runHelp(const HelpOptions& options);

constexpr std::string_view helpUsage =
    "Usage: marlek help [COMMAND]\n"
    "Shows the help of marlek, or of COMMAND (the same as 'marlek COMMAND --help').\n";

// Every subcommand, named here once; its synopsis is its usage's.
constexpr Subcommand table[] = {
    {"add", "record a time on line (H:MM or minutes), stamped now or then", addUsage,
     startSubcommand<AddOptions, parseAdd, runAdd>},
    {"report", "the entries, time on line and cost of each period, and their total", reportUsage,
     startSubcommand<ReportOptions, parseReport, runReport>},
    {"export", "every entry, for a spreadsheet, a script or an accounting program", exportUsage,
     startSubcommand<ExportOptions, parseExport, runExport>},
    {"check", "the billing month's spend against an allowance (1 warned, 10 spent)", checkUsage,
     startSubcommand<CheckOptions, parseCheck, runCheck>},
    {"delete", "take the latest entry, a stamp's or some dates' entries out of the log",
     deleteUsage, startSubcommand<DeleteOptions, parseDelete, runDelete>},
    {"merge-file", "merge two copies of the log from their base into OURS (git's merge driver)",
     mergeFileUsage, startSubcommand<MergeFileOptions, parseMergeFile, runMergeFile>},
    {"merge", "fold other copies of the log into the data directory's log", mergeUsage,
     startSubcommand<MergeOptions, parseMerge, runMerge>},
    {"import", "add the sessions of timewarrior or a timeclock file, or marlek's own export",
     importUsage, startSubcommand<ImportOptions, parseImport, runImport>},
    {"start", "open a session: on line from now until stop records it", startUsage,
     startSubcommand<StartOptions, parseStart, runStart>},
    {"stop", "close a session and record its time on line, stamped at its start", stopUsage,
     startSubcommand<StopOptions, parseStop, runStop>},
    {"status", "the open sessions, their cost so far and the month's total, on one line",
     statusUsage, startSubcommand<StatusOptions, parseStatus, runStatus>},
    {"run", "a session as long as COMMAND runs in the foreground", runUsage,
     startSubcommand<RunOptions, parseRun, runRun>},
    {"sync", "keep the log level with other machines' through a synced folder DIR", syncUsage,
     startSubcommand<SyncOptions, parseSync, runSync>},
    {"help", "show this help, or the help of COMMAND", helpUsage,
     startSubcommand<HelpOptions, parseHelp, runHelp>},
};

Parsed parseHelp(Arguments& args, HelpOptions& options) {
    static const option longOptions[] = {{"help", no_argument, nullptr, 'h'}, {}};
    // The body is empty because only the operands matter here; the loop has to run to -1 so that
    // the options are out of the way before operandsOf.
    while (nextOption(args, "h", longOptions) != -1) {
    }
    const std::vector<std::string_view> operands = operandsOf(args);
    if (!operands.empty()) {
        options.subject = findSubcommand(operands[0]);
        // An unknown name is reported ahead of a surplus operand, so one line gives one error.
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

// The options that usage lists under "Options:" but -h, each with its value
// as the list names it: "--from DATE".
std::vector<std::string_view> listedOptions(std::string_view usage) {
    std::vector<std::string_view> options;
    std::size_t at = usage.find("\nOptions:\n");
    if (at == std::string_view::npos) return options;
    // The search from at + 1 skips the newline before "Options:" and finds the one that ends that
    // line, so the loop starts at the first option. A blank line ends the list, which keeps later
    // paragraphs out of it.
    for (at = usage.find('\n', at + 1) + 1; at < usage.size() && usage[at] != '\n';) {
        // A last line without a newline ends at the end of the text; at then passes usage.size()
        // and the loop stops.
        const std::size_t end = std::min(usage.find('\n', at), usage.size());
        const std::string_view line = usage.substr(at, end - at);
        at = end + 1;
        // "  --from DATE     only entries ...": the option ends at two blanks.
        if (line.substr(0, 3) != "  -") continue;
        // Without two blanks in the line the count is huge and substr cuts it to the rest of the
        // line.
        const std::string_view option = line.substr(2, line.find("  ", 2) - 2);
        if (option.substr(0, 2) != "-h") options.push_back(option);
    }
    return options;
}

// Whether the synopsis words name option ("--format csv", "[--chart]").
bool namesOption(std::string_view words, std::string_view option) {
    for (std::size_t at = words.find(option); at != std::string_view::npos;
         at = words.find(option, at + 1)) {
        const std::size_t after = at + option.size();
        // The character after the match must end the word, else "--to" would count as named by
        // "--total".
        if (after == words.size() || words.find_first_of(" ]=[", after) == after) return true;
    }
    return false;
}

// The words of the synopsis that usage gives after "Usage: marlek NAME ",
// one blank between each.
std::string synopsisWords(std::string_view name, std::string_view usage) {
    // Its first line and the lines that go on from it, indented.
    const std::size_t start = std::string_view("Usage: marlek ").size() + name.size() + 1;
    // The character right after the name: a newline here, as in "Usage: marlek go\n", means that
    // the subcommand takes nothing.
    if (usage.substr(start - 1, 1) != " ") return "";
    std::size_t end = usage.find('\n', start);
    while (end != std::string_view::npos && end + 1 < usage.size() && usage[end + 1] == ' ')
        end = usage.find('\n', end + 1);
    std::string words;
    for (char c : usage.substr(start, end - start)) {
        const bool blank = c == ' ' || c == '\n';
        // Drops leading blanks and all but the first of a run, so a line break with its indent
        // becomes one blank.
        if (blank && (words.empty() || words.back() == ' ')) continue;
        words += blank ? ' ' : c;
    }
    // "[OPTION]..." stands for the options listed, less those it names itself.
    if (const std::size_t at = words.find("[OPTION]..."); at != std::string::npos) {
        std::string options;
        for (std::string_view option : listedOptions(usage)) {
            // Compares the bare name, cut before its value: "--color" for "--color[=WHEN]",
            // "--from" for "--from DATE".
            if (namesOption(words, option.substr(0, option.find_first_of(" [=")))) continue;
            if (!options.empty()) options += ' ';
            options += "[" + std::string(option) + "]";
        }
        words.replace(at, std::string_view("[OPTION]...").size(), options);
    }
    return words;
}

// Where a line may break: at a blank outside brackets, parentheses and
// quotes, or before an alternative just inside them ("(--last | --at ...").
std::vector<std::string_view> synopsisParts(std::string_view words) {
    std::vector<std::string_view> parts;
    int depth = 0;
    bool quote = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const char c = words[i];
        if (c == '"') quote = !quote;
        if (c == '[' || c == '(') ++depth;
        if (c == ']' || c == ')') --depth;
        const int level = depth + (quote ? 1 : 0);
        // A quote counts as one level like a bracket, so in "(--last | --at" the blank before '|'
        // is at level 1 and may break, while the one after it may not. At the last character
        // substr(i + 1, 1) is empty, not out of range.
        if (c == ' ' && (level == 0 || (level == 1 && words.substr(i + 1, 1) == "|"))) {
            parts.push_back(words.substr(from, i - from));
            from = i + 1;
        }
    }
    // Pushed even when empty, so an empty synopsis gives one empty part and helpSynopsis returns
    // "".
    parts.push_back(words.substr(from));
    return parts;
}

}  // namespace

std::string helpSynopsis(std::string_view name, std::string_view usage) {
    constexpr std::size_t width = 80;
    constexpr std::string_view indent = "         ";
    // Kept in a variable because the parts are views into it and must not outlive it.
    const std::string words = synopsisWords(name, usage);
    std::string synopsis;
    std::size_t column = 2 + name.size() + 1;  // after "  NAME "
    for (std::string_view part : synopsisParts(words)) {
        if (!synopsis.empty()) {
            // For report the column starts at 9 and the first four parts bring it to 77; the next
            // has 24 characters, and 77 + 1 + 24 is over 80, so it goes to a new line at column 9.
            // A part wider than the line is left whole.
            const bool fits = column + 1 + part.size() <= width;
            synopsis += fits ? " " : "\n" + std::string(indent);
            column = fits ? column + 1 : indent.size();
        }
        synopsis += part;
        column += part.size();
    }
    return synopsis;
}

std::span<const Subcommand> subcommands() { return table; }

// Takes the exact name only, unlike long options, which may be shortened. The pointer is into the
// static table, so it stays valid; nullptr when there is no such name.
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
        // Added even when the synopsis is empty; the blank also tells "merge" from "merge-file"
        // for a search of the help.
        usage += ' ';
        usage += helpSynopsis(subcommand.name, subcommand.usage);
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
    static constexpr ValueName directory[] = {{'C', "a directory"}};
    bool version = false;
    // The leading '+' stops getopt_long at the first operand. Without it the options after the
    // subcommand's name would be read here, and "add 5 --at ..." would fail as an unknown option
    // of the program.
    for (int code; (code = nextOption(args, "+C:h", longOptions, directory)) != -1;) {
        if (code == 'V') {
            version = true;
        } else if (code == 'C') {
            // An empty DIR names no directory, as a missing one does.
            if (*optarg == '\0') usageProblem(args, "-C needs " + std::string(directory[0].words));
            line.directories.emplace_back(optarg);
        }
    }
    // Equals argc when no operand is left, which leaves subcommand null.
    line.first = optind;
    // Counts the whole line, so "-C d --version" is refused as well as "--version x".
    if (version && argc > 2) usageProblem(args, "--version takes no arguments");
    if (line.first < argc) {
        line.subcommand = findSubcommand(argv[line.first]);
        if (line.subcommand == nullptr)
            usageProblem(args, "unknown command " + quoted(argv[line.first]));
    }
    // The order decides between requests: a mistake outranks --version and --help, and --help
    // outranks the subcommand, so "--help add" shows the help of add. If none applies, the request
    // stays fullScreen.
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
    // Status is left unset on this path, as the caller only has a use for it when the result is
    // true.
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
        // Only a subcommand request gets here, since fullScreen has returned above, and that
        // request is set only with a subcommand that was found; the pointer is not null.
        default: {
            // A subcommand kept waiting for the lock says so on standard error,
            // and so does one whose change waits for the synced folder.
            announceLockWaits(true);
            announceFolderAway(true);
            SubcommandCall call;
            // The name takes the place of argv[0]: for "marlek -C d add 5" first is 3, so count is
            // 2 and values begin at "add".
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

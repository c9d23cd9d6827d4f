/*
 * Checks how command lines are read, without running a subcommand. Lists of words go through
 * parsedLine, which repeats the two stages of the program: parseProgramLine first, then the parser
 * that belongs to the subcommand found. Tables of lines pin down which are accepted and the exact
 * words of each usage error, and further tests look at the values that end up in the option
 * structs. The last two tests cover the help text, built from made-up usages as well as the real
 * ones.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "cli/add_command.h"
#include "cli/check_command.h"
#include "cli/delete_command.h"
#include "cli/export_command.h"
#include "cli/report_command.h"
#include "cli/import_command.h"
#include "cli/merge_command.h"
#include "cli/merge_file_command.h"
#include "cli/run_command.h"
#include "cli/session_commands.h"
#include "cli/sync_command.h"
#include "store/calendar.h"
#include "testing/row_named.h"

namespace {

// An argument list as main receives it, "marlek" first; getopt_long may
// reorder the pointers, so they live here.
struct Argv {
    // Owns the characters that pointers refers to, so it must not change once the pointers are
    // taken.
    std::vector<std::string> words;
    std::vector<char*> pointers;
    // Adds all the words before taking a single pointer: a vector that grows moves its strings,
    // and the pointers taken earlier would be left dangling.
    explicit Argv(const std::vector<std::string>& arguments) : words{"marlek"} {
        words.insert(words.end(), arguments.begin(), arguments.end());
        for (std::string& word : words) pointers.push_back(word.data());
        // The null that ends argv in main, which code reading argv[argc] may rely on.
        pointers.push_back(nullptr);
    }
    // Counts words and not pointers, as argc leaves out the closing null.
    int count() const { return static_cast<int>(words.size()); }
};

// A whole line parsed as the program parses it: its own options, then the
// subcommand's.
struct ParsedLine {
    // Filled for any line; the fields below it change only when a subcommand was asked for.
    ProgramLine program;
    // Stays run when no subcommand's parser is called, even if the program's own options were
    // wrong; error tells those lines apart.
    Parsed parsed = Parsed::run;
    std::string error;  // the program's or the subcommand's usage error
    // One struct for each parser parsedLine can call. Only the one of the subcommand named is
    // written to, and the others keep their defaults.
    AddOptions add;
    ReportOptions report;
    ExportOptions exportLog;
    MergeFileOptions mergeFile;
    MergeOptions merge;
    ImportOptions import;
    CheckOptions check;
    DeleteOptions deletion;
    StartOptions start;
    StopOptions stop;
    StatusOptions status;
    RunOptions run;
    SyncOptions sync;
};

// Follows the steps of runCommandLine up to the point where the subcommand would start. The argv
// made here is gone on return, so what a test reads afterwards must be held by value, as the
// strings in ProgramLine are, or point to something static, as its subcommand does.
ParsedLine parsedLine(const std::vector<std::string>& arguments) {
    Argv argv(arguments);
    ParsedLine line;
    line.program = parseProgramLine(argv.count(), argv.pointers.data());
    line.error = line.program.error;
    // For the other requests subcommand may be null, and a line such as "--help add" has one but
    // asks only for its usage, so the parsers are left out.
    if (line.program.request != ProgramRequest::subcommand) return line;
    // A fresh Arguments whose values start at the subcommand's name, as the program passes them:
    // "marlek -C. report" has first at 2, which leaves a count of 1.
    Arguments args;
    args.count = argv.count() - line.program.first;
    args.values = argv.pointers.data() + line.program.first;
    args.name = line.program.subcommand->name;
    // The names differ from each other, so at most one of these parsers runs. A "help" line
    // matches none, as parseHelp is private to its own source file; such a line comes back as run
    // with no error.
    if (args.name == "add") line.parsed = parseAdd(args, line.add);
    if (args.name == "report") line.parsed = parseReport(args, line.report);
    if (args.name == "export") line.parsed = parseExport(args, line.exportLog);
    if (args.name == "merge-file") line.parsed = parseMergeFile(args, line.mergeFile);
    if (args.name == "merge") line.parsed = parseMerge(args, line.merge);
    if (args.name == "import") line.parsed = parseImport(args, line.import);
    if (args.name == "check") line.parsed = parseCheck(args, line.check);
    if (args.name == "delete") line.parsed = parseDelete(args, line.deletion);
    if (args.name == "start") line.parsed = parseStart(args, line.start);
    if (args.name == "stop") line.parsed = parseStop(args, line.stop);
    if (args.name == "status") line.parsed = parseStatus(args, line.status);
    if (args.name == "run") line.parsed = parseRun(args, line.run);
    if (args.name == "sync") line.parsed = parseSync(args, line.sync);
    // Nothing is lost by replacing the program's error: with one the request would be usageError,
    // and the function would have returned above.
    line.error = args.error;
    return line;
}

// A line as typed after "marlek", with the complete text of the error expected, the subcommand's
// name in front.
struct LineCase {
    std::vector<std::string> arguments;
    const char* error;  // nullptr: parsed
};

// Each line parses, or stops at its usage error.
void expectLines(std::span<const LineCase> cases) {
    for (const LineCase& c : cases) {
        // The words joined again, so that a failure tells which row of the table it comes from.
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        ParsedLine line = parsedLine(c.arguments);
        // The outcome and the text are checked apart, so a line that fails for another reason than
        // the one meant is caught by the second check. A line that parses must leave no text
        // behind.
        EXPECT_EQ(line.parsed, c.error == nullptr ? Parsed::run : Parsed::usageError) << joined << ": " << line.error;
        EXPECT_EQ(line.error, c.error == nullptr ? "" : c.error) << joined;
    }
}

// The program's own options, before any subcommand.
TEST(CommandLine, ProgramOptions) {
    // The rows cover both spellings of -C, long options cut short ("--he", "--vers") and "--",
    // after which the next word is still taken as the subcommand. "--version x" holds two
    // mistakes, as x is no command either, and the one noticed first is expected. "-x add 5" shows
    // that a known subcommand does not save a line with a bad option before it.
    struct Case {
        std::vector<std::string> arguments;
        ProgramRequest request;
        // Null leaves the subcommand unchecked; it does not ask for there to be none.
        const char* subject;  // the subcommand named, if any
        // Empty rather than null for no error, because it is compared with a std::string as it
        // stands.
        const char* error;
    } cases[] = {
        {{}, ProgramRequest::fullScreen, nullptr, ""},
        {{"-C", "d"}, ProgramRequest::fullScreen, nullptr, ""},
        {{"-Cd"}, ProgramRequest::fullScreen, nullptr, ""},
        {{"--help"}, ProgramRequest::help, nullptr, ""},
        {{"-h"}, ProgramRequest::help, nullptr, ""},
        {{"--he"}, ProgramRequest::help, nullptr, ""},
        {{"--help", "add"}, ProgramRequest::help, "add", ""},
        {{"-C", "d", "--help", "export"}, ProgramRequest::help, "export", ""},
        {{"--version"}, ProgramRequest::version, nullptr, ""},
        {{"--vers"}, ProgramRequest::version, nullptr, ""},
        {{"--version", "x"}, ProgramRequest::usageError, nullptr, "--version takes no arguments"},
        {{"-C"}, ProgramRequest::usageError, nullptr, "-C needs a directory"},
        {{"-C", ""}, ProgramRequest::usageError, nullptr, "-C needs a directory"},
        {{"bogus"}, ProgramRequest::usageError, nullptr, "unknown command 'bogus'"},
        {{"--help", "bogus"}, ProgramRequest::usageError, nullptr, "unknown command 'bogus'"},
        {{"--bogus"}, ProgramRequest::usageError, nullptr, "unknown option '--bogus'"},
        {{"-x", "add", "5"}, ProgramRequest::usageError, nullptr, "unknown option '-x'"},
        {{"--help=yes"}, ProgramRequest::usageError, nullptr, "--help takes no value"},
        {{"add", "5"}, ProgramRequest::subcommand, "add", ""},
        {{"-C.", "report"}, ProgramRequest::subcommand, "report", ""},
        {{"-C", "a", "-C", "b", "help", "add"}, ProgramRequest::subcommand, "help", ""},
        {{"--", "add", "5"}, ProgramRequest::subcommand, "add", ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        ParsedLine line = parsedLine(c.arguments);
        EXPECT_EQ(line.program.request, c.request) << joined;
        EXPECT_EQ(line.program.error, c.error) << joined;
        if (c.subject != nullptr) {
            // An assertion and not an expectation: it ends the test at a null pointer before the
            // next line reads through it.
            ASSERT_NE(line.program.subcommand, nullptr) << joined;
            EXPECT_EQ(line.program.subcommand->name, c.subject) << joined;
        }
    }
    // Both spellings on one line, to show that they add up in the order given rather than the last
    // one winning.
    ParsedLine line = parsedLine({"-C", "a", "-Cb", "add", "5"});
    EXPECT_EQ(line.program.directories, (std::vector<std::string>{"a", "b"}));
}

// One row for each way a line can go right or wrong. Most errors end with the form that would have
// been accepted, so a change of such a text, or of a limit named in it, has to be made here too.
TEST(CommandLine, SubcommandLines) {
    // Options may be cut short as long as one name fits: "--a" is --at for add, but "--c" fits
    // both --chart and --color of report. Words after "--" are operands whatever they look like,
    // so "sync -- --off" names a folder and "add -- -5" complains of the duration, not of an
    // option. An option given twice is no conflict, as "--last --last" shows. Limits are tried on
    // both sides: day 31 and 32, and an amount of ten digits, one more than the longest taken.
    const LineCase cases[] = {
        {{"add"}, "add: needs a DURATION"},
        {{"add", "1:30"}, nullptr},
        {{"add", "1:30", "2:00"}, "add: unexpected argument '2:00'"},
        {{"add", "1:60"}, "add: not a duration: '1:60' (H:MM, or whole minutes up to 5999)"},
        {{"add", "-5"}, "add: unknown option '-5'"},
        {{"add", "--", "-5"}, "add: not a duration: '-5' (H:MM, or whole minutes up to 5999)"},
        {{"add", "5", "--at"}, "add: --at needs a value"},
        {{"add", "5", "--a"}, "add: --at needs a value"},
        {{"add", "5", "--at", "2026-02-30 10:00"},
         "add: --at: not a date and time: '2026-02-30 10:00' (\"YYYY-MM-DD HH:MM\")"},
        {{"add", "--at=2026-12-20 21:15", "45"}, nullptr},
        {{"add", "45", "--at", "2026-12-20T21:15"}, nullptr},
        {{"add", "5", "--by", "day"}, "add: unknown option '--by'"},
        {{"report"}, nullptr},
        {{"report", "--"}, nullptr},
        {{"report", "--b", "year"}, nullptr},
        {{"report", "--by", "week"}, "report: --by: not a period: 'week' (year, month or day)"},
        {{"report", "--by"}, "report: --by needs a value"},
        {{"report", "--from", "2026-02-30"}, "report: --from: not a date: '2026-02-30' (YYYY-MM-DD)"},
        {{"report", "--from", "2026-03-01", "--to", "2026-02-28"}, "report: --from is after --to"},
        {{"report", "--chart=yes"}, "report: --chart takes no value"},
        {{"report", "--color"}, nullptr},
        {{"report", "--color=never", "--chart"}, nullptr},
        {{"report", "--color=sometimes"}, "report: --color: not a choice: 'sometimes' (auto, always or never)"},
        {{"report", "--color="}, "report: --color: not a choice: '' (auto, always or never)"},
        // Its value only after '=', as git takes it.
        {{"report", "--color", "never"}, "report: unexpected argument 'never'"},
        {{"report", "--c"}, "report: ambiguous option '--c' (--chart, --color)"},
        {{"report", "month"}, "report: unexpected argument 'month'"},
        {{"report", "--format", "csv"}, nullptr},
        {{"report", "--format=json", "--by", "day"}, nullptr},
        {{"report", "--format", "text", "--chart"}, nullptr},
        {{"report", "--format", "xml"}, "report: --format: not a format: 'xml' (text, csv or json)"},
        {{"report", "--format", "csv", "--chart"}, "report: --chart is for the text format"},
        {{"report", "--total", "--from", "2026-12-01"}, nullptr},
        {{"report", "--tot"}, nullptr},
        {{"report", "--t", "2026-12-01"}, "report: ambiguous option '--t' (--to, --total)"},
        {{"report", "--total", "--chart"}, "report: --total prints the total alone: not with --chart or --format"},
        {{"report", "--total", "--format", "text"}, "report: --total prints the total alone: not with --chart or --format"},
        {{"report", "--total=yes"}, "report: --total takes no value"},
        {{"report", "--month-starts", "14"}, nullptr},
        {{"report", "--month-starts=1", "--by", "month", "--total"}, nullptr},
        {{"report", "--m", "31"}, nullptr},
        {{"report", "--month-starts", "0"}, "report: --month-starts: not a day of the month: '0' (1 to 31)"},
        {{"report", "--month-starts", "32"}, "report: --month-starts: not a day of the month: '32' (1 to 31)"},
        {{"report", "--month-starts", "014"}, "report: --month-starts: not a day of the month: '014' (1 to 31)"},
        {{"report", "--month-starts", "-1"}, "report: --month-starts: not a day of the month: '-1' (1 to 31)"},
        {{"report", "--month-starts", ""}, "report: --month-starts: not a day of the month: '' (1 to 31)"},
        {{"report", "--month-starts"}, "report: --month-starts needs a value"},
        {{"report", "--month-starts", "14", "--by", "day"}, "report: --month-starts is for --by month"},
        {{"report", "--by", "year", "--month-starts", "14"}, "report: --month-starts is for --by month"},
        {{"check", "--limit", "40"}, nullptr},
        {{"check", "--limit=39.5", "--warn", "90", "--month-starts", "14", "--remaining", "seconds"}, nullptr},
        {{"check", "--l", "0.01", "--r", "amount"}, nullptr},
        {{"check"}, "check: needs --limit AMOUNT"},
        {{"check", "--warn", "90"}, "check: needs --limit AMOUNT"},
        {{"check", "--limit"}, "check: --limit needs a value"},
        {{"check", "--limit", "0"}, "check: --limit: not an amount: '0' (dollars above 0, such as 40 or 39.50)"},
        {{"check", "--limit", "0.00"}, "check: --limit: not an amount: '0.00' (dollars above 0, such as 40 or 39.50)"},
        {{"check", "--limit", "-5"}, "check: --limit: not an amount: '-5' (dollars above 0, such as 40 or 39.50)"},
        {{"check", "--limit", "$40"}, "check: --limit: not an amount: '$40' (dollars above 0, such as 40 or 39.50)"},
        {{"check", "--limit", "40.505"}, "check: --limit: not an amount: '40.505' (dollars above 0, such as 40 or 39.50)"},
        {{"check", "--limit", "40."}, "check: --limit: not an amount: '40.' (dollars above 0, such as 40 or 39.50)"},
        {{"check", "--limit", ".5"}, "check: --limit: not an amount: '.5' (dollars above 0, such as 40 or 39.50)"},
        {{"check", "--limit", "1e3"}, "check: --limit: not an amount: '1e3' (dollars above 0, such as 40 or 39.50)"},
        {{"check", "--limit", "1234567890"}, "check: --limit: not an amount: '1234567890' (dollars above 0, such as 40 or 39.50)"},
        {{"check", "--limit", "40", "--warn", "0"}, "check: --warn: not a percentage: '0' (1 to 100)"},
        {{"check", "--limit", "40", "--warn", "101"}, "check: --warn: not a percentage: '101' (1 to 100)"},
        {{"check", "--limit", "40", "--warn", "80%"}, "check: --warn: not a percentage: '80%' (1 to 100)"},
        {{"check", "--limit", "40", "--month-starts", "32"}, "check: --month-starts: not a day of the month: '32' (1 to 31)"},
        {{"check", "--limit", "40", "--remaining", "hours"}, "check: --remaining: not a choice: 'hours' (seconds, minutes or amount)"},
        {{"check", "--limit", "40", "month"}, "check: unexpected argument 'month'"},
        {{"delete", "--last"}, nullptr},
        {{"delete", "--last", "--last", "--dry-run"}, nullptr},
        {{"delete", "--at", "2026-12-20 21:15", "--time", "0:45"}, nullptr},
        {{"delete", "--at=2026-12-20T21:15:30", "--time=45"}, nullptr},
        {{"delete", "--from", "2026-12-01", "--to", "2026-12-31", "--dry-run"}, nullptr},
        {{"delete"}, "delete: needs --last, --at or --from and --to"},
        {{"delete", "--dry-run"}, "delete: needs --last, --at or --from and --to"},
        {{"delete", "--last", "--at", "2026-12-20 21:15"}, "delete: --last, --at and --from/--to choose apart: give one"},
        {{"delete", "--from", "2026-12-01", "--to", "2026-12-31", "--last"},
         "delete: --last, --at and --from/--to choose apart: give one"},
        {{"delete", "--at", "2026-12-20"}, "delete: --at: not a date and time: '2026-12-20' (\"YYYY-MM-DD HH:MM\")"},
        {{"delete", "--at"}, "delete: --at needs a value"},
        {{"delete", "--last", "--time", "0:45"}, "delete: --time is for --at"},
        {{"delete", "--at", "2026-12-20 21:15", "--time", "1:60"},
         "delete: --time: not a duration: '1:60' (H:MM, or whole minutes up to 5999)"},
        {{"delete", "--from", "2026-12-01"}, "delete: --from and --to go together"},
        {{"delete", "--to", "2026-12-01"}, "delete: --from and --to go together"},
        {{"delete", "--from", "2026-12-02", "--to", "2026-12-01"}, "delete: --from is after --to"},
        {{"delete", "--from", "2026-02-30", "--to", "2026-03-01"}, "delete: --from: not a date: '2026-02-30' (YYYY-MM-DD)"},
        {{"delete", "--last", "5"}, "delete: unexpected argument '5'"},
        {{"delete", "--la"}, nullptr},
        {{"delete", "--last=1"}, "delete: --last takes no value"},
        {{"export"}, "export: needs --format"},
        {{"export", "--f", "csv"}, "export: ambiguous option '--f' (--format, --from)"},
        {{"export", "--fo", "csv"}, nullptr},
        {{"export", "--format", "xml"}, "export: --format: not a format: 'xml' (csv, json, journal or timeclock)"},
        {{"export", "--format=journal", "--account", "assets:bank", "--against", "income"}, nullptr},
        {{"export", "--format", "csv", "--account", "a"}, "export: --account is for the journal and timeclock formats"},
        {{"export", "--format", "timeclock", "--against", "a"}, "export: --against is for the journal format"},
        {{"export", "--format", "journal", "--account", "two  blanks"}, "export: --account: not an account name: 'two  blanks'"},
        {{"export", "--format", "journal", "--against", ""}, "export: --against: not an account name: ''"},
        {{"export", "--format", "journal", "--account", "(virtual)"}, "export: --account: not an account name: '(virtual)'"},
        {{"export", "--chart", "--format", "csv"}, "export: unknown option '--chart'"},
        {{"export", "--format", "csv", "extra"}, "export: unexpected argument 'extra'"},
        {{"merge-file", "a", "b", "c"}, nullptr},
        {{"merge-file", "a", "b"}, "merge-file: needs OURS, BASE and THEIRS"},
        {{"merge-file"}, "merge-file: needs OURS, BASE and THEIRS"},
        {{"merge-file", "a", "b", "c", "d"}, nullptr},
        {{"merge-file", "a", "b", "c", "d", "e"}, "merge-file: unexpected argument 'e'"},
        {{"merge-file", "-p", "a", "b", "c"}, "merge-file: unknown option '-p'"},
        {{"merge-file", "--", "-a", "b", "c"}, nullptr},
        {{"merge", "a"}, nullptr},
        {{"merge", "a", "b", "--remove", "--dry-run"}, nullptr},
        {{"merge", "--base", "o", "a"}, nullptr},
        {{"merge", "--base=o", "--rem", "a"}, nullptr},
        {{"merge"}, "merge: needs a FILE to merge"},
        {{"merge", "--dry-run"}, "merge: needs a FILE to merge"},
        {{"merge", "--base", "o", "a", "b"}, "merge: --base takes one FILE, not 2"},
        {{"merge", "--base", "", "a"}, "merge: --base needs a file"},
        {{"merge", "a", "--base"}, "merge: --base needs a value"},
        {{"merge", "--force", "a"}, "merge: unknown option '--force'"},
        {{"import", "--format", "timewarrior"}, nullptr},
        {{"import", "--format=timeclock", "-"}, nullptr},
        {{"import", "x.json", "--dry-run", "--fo", "json"}, nullptr},
        {{"import", "--", "-", "--format"}, "import: unexpected argument '--format'"},
        {{"import", "x.json"}, "import: needs --format"},
        {{"import", "--format", "ical", "x"}, "import: --format: not a format: 'ical' (timewarrior, timeclock, csv or json)"},
        {{"import", "--format", "csv", "a", "b"}, "import: unexpected argument 'b'"},
        {{"import", "--format", "csv", ""}, "import: FILE is empty (- for standard input)"},
        {{"import", "--format"}, "import: --format needs a value"},
        {{"import", "--format", "csv", "--dry-run=yes"}, "import: --dry-run takes no value"},
        {{"sync"}, nullptr},
        {{"sync", "/srv/sync"}, nullptr},
        {{"sync", "--off"}, nullptr},
        {{"sync", "--comp"}, nullptr},
        {{"sync", "--", "--off"}, nullptr},
        {{"sync", "a", "b"}, "sync: unexpected argument 'b'"},
        {{"sync", ""}, "sync: DIR may not be empty"},
        {{"sync", "--off", "a"}, "sync: --off takes no DIR"},
        {{"sync", "a", "--compact"}, "sync: --compact takes no DIR"},
        {{"sync", "--off", "--compact"}, "sync: --off and --compact do not go together"},
        {{"sync", "--now"}, "sync: unknown option '--now'"},
    };
    // The array turns into a span that knows its length, so a new row is checked without changing
    // a count.
    expectLines(cases);
}

TEST(CommandLine, SessionLines) {
    // Edges again: 999999999 seconds are taken and 1000000000 are not, November 31 is no date, and
    // an id may hold '-' but not begin with it. "ppp0/1" is refused for its slash. The rows of run
    // end with a command that is missing after an option, after "--" or altogether.
    const LineCase cases[] = {
        {{"start"}, nullptr},
        {{"start", "--id", "ppp0", "--at", "2026-11-28 21:15"}, nullptr},
        {{"start", "--id=Mobile-Broadband"}, nullptr},
        {{"start", "--id", "a b"}, "start: --id: not a name: 'a b' (one word of letters, digits and . _ - + @, up to 64)"},
        {{"start", "--id", ""}, "start: --id: not a name: '' (one word of letters, digits and . _ - + @, up to 64)"},
        {{"start", "--id", "-x"}, "start: --id: not a name: '-x' (one word of letters, digits and . _ - + @, up to 64)"},
        {{"start", "--id"}, "start: --id needs a value"},
        {{"start", "--at", "21:15"}, "start: --at: not a date and time: '21:15' (\"YYYY-MM-DD HH:MM\")"},
        {{"start", "ppp0"}, "start: unexpected argument 'ppp0'"},
        {{"start", "--seconds", "5"}, "start: unknown option '--seconds'"},
        {{"stop"}, nullptr},
        {{"stop", "--id", "ppp0", "--seconds", "5400"}, nullptr},
        {{"stop", "--at", "2026-11-28T22:00:30"}, nullptr},
        {{"stop", "--seconds", "999999999"}, nullptr},
        {{"stop", "--seconds", "1000000000"}, "stop: --seconds: not a number of seconds: '1000000000' (0 to 999999999)"},
        {{"stop", "--seconds", "-5"}, "stop: --seconds: not a number of seconds: '-5' (0 to 999999999)"},
        {{"stop", "--seconds", "1.5"}, "stop: --seconds: not a number of seconds: '1.5' (0 to 999999999)"},
        {{"stop", "--seconds", ""}, "stop: --seconds: not a number of seconds: '' (0 to 999999999)"},
        {{"stop", "--at", "2026-11-28 22:00", "--seconds", "60"}, "stop: --at and --seconds: give one of them"},
        {{"stop", "--at", "2026-11-31 22:00"}, "stop: --at: not a date and time: '2026-11-31 22:00' (\"YYYY-MM-DD HH:MM\")"},
        {{"stop", "--id", "ppp0/1"}, "stop: --id: not a name: 'ppp0/1' (one word of letters, digits and . _ - + @, up to 64)"},
        {{"status"}, nullptr},
        {{"status", "--format", "json"}, nullptr},
        {{"status", "--format=text"}, nullptr},
        {{"status", "--format", "xml"}, "status: --format: not a format: 'xml' (text or json)"},
        {{"status", "--format"}, "status: --format needs a value"},
        {{"status", "now"}, "status: unexpected argument 'now'"},
        {{"status", "--limit", "40", "--warn", "90", "--month-starts", "14", "--format", "json"}, nullptr},
        {{"status", "--limit", "0"}, "status: --limit: not an amount: '0' (dollars above 0, such as 40 or 39.50)"},
        {{"status", "--warn", "90"}, "status: --warn and --month-starts are for --limit"},
        {{"status", "--month-starts", "14"}, "status: --warn and --month-starts are for --limit"},
        {{"status", "--limit", "40", "--warn", "0"}, "status: --warn: not a percentage: '0' (1 to 100)"},
        {{"run", "ssh", "host"}, nullptr},
        {{"run", "--id", "vpn", "--", "pon", "provider", "nodetach"}, nullptr},
        {{"run"}, "run: needs a COMMAND"},
        {{"run", "--id", "vpn"}, "run: needs a COMMAND"},
        {{"run", "--"}, "run: needs a COMMAND"},
        {{"run", "--bogus", "ssh"}, "run: unknown option '--bogus'"},
        {{"run", "--id", "a b", "ssh"}, "run: --id: not a name: 'a b' (one word of letters, digits and . _ - + @, up to 64)"},
    };
    expectLines(cases);

    // expectLines looks only at the outcome, so the values are read from here on.
    ParsedLine line = parsedLine({"start", "--id", "ppp0", "--at", "2026-11-28 21:15"});
    EXPECT_EQ(line.start.id, "ppp0");
    EXPECT_TRUE(line.start.stampGiven);
    // The weekday is not typed; it has to be worked out from the date. November 28, 2026 is 22
    // days, three weeks and a day, before Sunday, December 20.
    EXPECT_EQ(line.start.stamp.weekdayName, "SAT");
    // Whether a stamp was typed is a flag of its own, so a start without --at can be told from one
    // with it.
    EXPECT_FALSE(parsedLine({"start"}).start.stampGiven);
    EXPECT_EQ(parsedLine({"start"}).start.id, "");
    // Without --at or --seconds a session ends now; the two lines below choose the other ends.
    EXPECT_EQ(parsedLine({"stop"}).stop.end, SessionEnd::now);
    // Here --seconds comes before --id, the other way round from the table, as options may stand
    // in any order.
    line = parsedLine({"stop", "--seconds", "5400", "--id", "ppp0"});
    EXPECT_EQ(line.stop.end, SessionEnd::seconds);
    EXPECT_EQ(line.stop.seconds, 5400);
    EXPECT_EQ(line.stop.id, "ppp0");
    line = parsedLine({"stop", "--at", "2026-11-28 22:00"});
    EXPECT_EQ(line.stop.end, SessionEnd::at);
    EXPECT_EQ(line.stop.stamp.hour, 22);
    EXPECT_EQ(parsedLine({"status"}).status.format, StatusFormat::text);
    EXPECT_EQ(parsedLine({"status", "--format", "json"}).status.format, StatusFormat::json);
    // Zero marks that no allowance was asked for. It cannot be mistaken for one typed, because
    // "--limit 0" is a usage error.
    EXPECT_EQ(parsedLine({"status"}).status.allowance.limitCents, 0);
    // Amounts are kept in whole cents: 39.90 becomes 39 * 100 + 90 = 3990.
    const ParsedLine limited = parsedLine({"status", "--limit=39.90", "--warn", "95", "--month-starts", "31"});
    EXPECT_EQ(limited.status.allowance.limitCents, 3990);
    EXPECT_EQ(limited.status.allowance.warnPercent, 95);
    EXPECT_EQ(limited.status.allowance.monthStarts, 31);
    // The command's own options stay its own, in their order.
    line = parsedLine({"run", "--id", "vpn", "ssh", "-v", "--id", "x", "host"});
    // The first operand, ssh, ends the options of run. If the scan went on, the later "--id x"
    // would replace vpn here and be missing from the command.
    EXPECT_EQ(line.run.id, "vpn");
    EXPECT_EQ(line.run.command, (std::vector<std::string>{"ssh", "-v", "--id", "x", "host"}));
    // "--" lets a command's name begin with a dash, and the -h after it belongs to that command;
    // read as an option it would make the outcome help instead of run.
    line = parsedLine({"run", "--", "--odd-name", "-h"});
    EXPECT_EQ(line.parsed, Parsed::run);
    EXPECT_EQ(line.run.command, (std::vector<std::string>{"--odd-name", "-h"}));
}

// --help anywhere among a subcommand's options shows its help, even after a
// mistake; after `--` it is an operand.
TEST(CommandLine, HelpWinsOverAnEarlierMistake) {
    // The mistakes come in several kinds: a bad operand, a bad value, an unknown option. The last
    // row cuts --help short, which works as it does for other long options.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"add", "--help"}, {"add", "bad", "-h"},
                                               {"export", "--format", "xml", "--help"},
                                               {"report", "--bogus", "--he"}}) {
        // The second word is enough of a label, since it differs from row to row.
        EXPECT_EQ(parsedLine(arguments).parsed, Parsed::help) << arguments[1];
    }
    // After "--" the word is taken for the DURATION, which it is not, so the outcome is a usage
    // error and not the help.
    EXPECT_EQ(parsedLine({"add", "--", "--help"}).parsed, Parsed::usageError);
}

// The tables show that a line is accepted; this test shows that each value lands in the right
// field, in the right unit, and what a field holds when its option is left out.
TEST(CommandLine, ValuesReachTheOptions) {
    ParsedLine line = parsedLine({"add", "0:45", "--at", "2026-12-20 21:15"});
    // H:MM is kept as two numbers here, unlike the single count of minutes that delete makes of
    // its --time.
    EXPECT_EQ(line.add.hoursOnLine, 0);
    EXPECT_EQ(line.add.minutesOnLine, 45);
    EXPECT_TRUE(line.add.stampGiven);
    // Worked out from the date: December 20, 2026 is a Sunday.
    EXPECT_EQ(line.add.stamp.weekdayName, "SUN");

    // Mixes "--by=day" with "--from 2026-01-01", as a value may follow '=' or be the next word.
    line = parsedLine({"report", "--by=day", "--chart", "--from", "2026-01-01", "--to=2026-12-31"});
    EXPECT_EQ(line.report.period, ReportPeriod::day);
    EXPECT_TRUE(line.report.chart);
    EXPECT_EQ(line.report.range.from, (CalendarDate{2026, 1, 1}));
    EXPECT_EQ(line.report.range.to, (CalendarDate{2026, 12, 31}));
    // No --color on this line, so the choice is left automatic.
    EXPECT_EQ(line.report.colour, ColourChoice::automatic);
    // Without a value --color means always, which is not what leaving it out means.
    EXPECT_EQ(parsedLine({"report", "--color"}).report.colour, ColourChoice::always);
    // The last one wins, and "--colo" is long enough to stand for --color alone.
    EXPECT_EQ(parsedLine({"report", "--color=always", "--colo=never"}).report.colour, ColourChoice::never);
    // A later "auto" takes back an earlier choice and leaves the same state as no --color at all.
    EXPECT_EQ(parsedLine({"report", "--color=never", "--color=auto"}).report.colour, ColourChoice::automatic);
    EXPECT_EQ(line.report.format, ReportFormat::text);
    // Zero stands for an option that was not given; a typed day is from 1 to 31.
    EXPECT_EQ(line.report.monthStarts, 0);
    EXPECT_FALSE(line.report.totalOnly);
    line = parsedLine({"report", "--format", "json", "--month-starts", "9"});
    EXPECT_EQ(line.report.format, ReportFormat::json);
    EXPECT_EQ(line.report.monthStarts, 9);
    // Month is the period when --by is left out, which is why --month-starts is accepted on this
    // line without "--by month".
    EXPECT_EQ(line.report.period, ReportPeriod::month);
    EXPECT_EQ(parsedLine({"report", "--format=csv"}).report.format, ReportFormat::csv);
    EXPECT_TRUE(parsedLine({"report", "--total"}).report.totalOnly);

    line = parsedLine({"check", "--limit", "39.5", "--month-starts=31", "--remaining=minutes"});
    // A single digit after the point counts tenths: 39.5 is 3950 cents, not 3905.
    EXPECT_EQ(line.check.allowance.limitCents, 3950);
    // No --warn was given, so this is the default of 80 percent.
    EXPECT_EQ(line.check.allowance.warnPercent, 80);
    EXPECT_EQ(line.check.allowance.monthStarts, 31);
    EXPECT_EQ(line.check.remaining, Remaining::minutes);
    line = parsedLine({"check", "--limit", "999999999.99", "--warn", "100"});
    // The largest amount taken, nine digits before the point. In cents it is 99999999999, far
    // above what 32 bits hold, so limitCents needs a wider type.
    EXPECT_EQ(line.check.allowance.limitCents, 99999999999);
    EXPECT_EQ(line.check.allowance.warnPercent, 100);
    EXPECT_EQ(line.check.allowance.monthStarts, 0);
    // Without --remaining nothing of the kind is asked for, and that is a value of its own.
    EXPECT_EQ(line.check.remaining, Remaining::none);
    // The same rule for tenths at the small end: 0.1 is 10 cents, not 1.
    EXPECT_EQ(parsedLine({"check", "--limit", "0.1"}).check.allowance.limitCents, 10);

    // --time stands before the --at it belongs to, so the rule that it needs --at can only be
    // checked once all the options are read.
    line = parsedLine({"delete", "--time", "1:05", "--at", "2026-02-28 23:59", "--dry-run"});
    EXPECT_EQ(line.deletion.selection.choice, DeleteChoice::stamp);
    EXPECT_EQ(line.deletion.selection.year, 2026);
    EXPECT_EQ(line.deletion.selection.month, 2);
    EXPECT_EQ(line.deletion.selection.day, 28);
    EXPECT_EQ(line.deletion.selection.hour, 23);
    EXPECT_EQ(line.deletion.selection.minute, 59);
    // Hours and minutes are added up: 1:05 is 1 * 60 + 5 = 65.
    EXPECT_EQ(line.deletion.selection.minutesOnLine, 65);
    EXPECT_TRUE(line.deletion.dryRun);
    line = parsedLine({"delete", "--at", "2026-02-28 23:59"});
    // -1 tells that no --time was given; it cannot come from a typed duration, as those do not go
    // below zero.
    EXPECT_EQ(line.deletion.selection.minutesOnLine, -1);
    EXPECT_FALSE(line.deletion.dryRun);
    // The end comes first here. The dates are filed by the name of their option, and the check
    // that from is not after to must wait for both.
    line = parsedLine({"delete", "--to", "2026-12-31", "--from", "2026-12-01"});
    EXPECT_EQ(line.deletion.selection.choice, DeleteChoice::dates);
    EXPECT_EQ(line.deletion.selection.from, (CalendarDate{2026, 12, 1}));
    EXPECT_EQ(line.deletion.selection.to, (CalendarDate{2026, 12, 31}));
    EXPECT_EQ(parsedLine({"delete", "--last"}).deletion.selection.choice, DeleteChoice::last);

    // Three operands in the order ours, base, theirs. Swapping the last two would still parse, so
    // only these checks would notice it.
    line = parsedLine({"merge-file", ".merge_file_a", ".merge_file_o", ".merge_file_b"});
    EXPECT_EQ(line.mergeFile.ours, ".merge_file_a");
    EXPECT_EQ(line.mergeFile.base, ".merge_file_o");
    EXPECT_EQ(line.mergeFile.theirs, ".merge_file_b");
    // The fourth operand may be left out, and its field is then empty.
    EXPECT_EQ(line.mergeFile.path, "");
    line = parsedLine({"merge-file", ".merge_file_a", ".merge_file_o", ".merge_file_b", "data/MARLEK.DAT"});
    // Checked again to show that a fourth operand goes to path and does not push the others along.
    EXPECT_EQ(line.mergeFile.theirs, ".merge_file_b");
    EXPECT_EQ(line.mergeFile.path, "data/MARLEK.DAT");

    // An option between two files is taken out, and the files keep their order.
    line = parsedLine({"merge", "x.DAT", "--dry-run", "y.DAT"});
    EXPECT_EQ(line.merge.files, (std::vector<std::string>{"x.DAT", "y.DAT"}));
    EXPECT_TRUE(line.merge.dryRun);
    EXPECT_FALSE(line.merge.remove);
    EXPECT_EQ(line.merge.base, "");
    line = parsedLine({"import", "--dry-run", "--format", "timewarrior"});
    // format points to a row of the table of formats, so the addresses are compared: it has to be
    // that very row, not one that looks the same.
    EXPECT_EQ(line.import.format, &rowNamed(importFormats, "timewarrior"));
    EXPECT_TRUE(line.import.dryRun);
    // With no FILE the import reads standard input, and the field holds the same "-" that can be
    // typed for it.
    EXPECT_EQ(line.import.file, "-");
    // The operand comes before the option this time; neither has to be first.
    line = parsedLine({"import", "week.timeclock", "--format=timeclock"});
    EXPECT_EQ(line.import.format, &rowNamed(importFormats, "timeclock"));
    EXPECT_FALSE(line.import.dryRun);
    EXPECT_EQ(line.import.file, "week.timeclock");
    line = parsedLine({"merge", "--remove", "--base", "old.DAT", "x.DAT"});
    EXPECT_TRUE(line.merge.remove);
    EXPECT_EQ(line.merge.base, "old.DAT");

    line = parsedLine({"sync", "../Sync/marlek"});
    // The folder is kept as it was typed, still relative.
    EXPECT_EQ(line.sync.folder, "../Sync/marlek");
    EXPECT_FALSE(line.sync.off || line.sync.compact);
    line = parsedLine({"sync", "--off"});
    EXPECT_TRUE(line.sync.off);
    // --off leaves the folder empty. An empty DIR is a usage error, so an empty field can only
    // mean that none was given.
    EXPECT_EQ(line.sync.folder, "");
    EXPECT_TRUE(parsedLine({"sync", "--compact"}).sync.compact);

    // "--acc" is enough, though "--a" would not be, since --against begins with it as well.
    line = parsedLine({"export", "--format", "timeclock", "--acc", "work:isp"});
    EXPECT_EQ(line.exportLog.format, &rowNamed(exportFormats, "timeclock"));
    EXPECT_EQ(line.exportLog.account, "work:isp");
    // Without --from and --to the range runs from the earliest date to the latest, so the whole
    // log is exported and no flag for missing dates is needed.
    EXPECT_EQ(line.exportLog.range.from, earliestDate);
    EXPECT_EQ(line.exportLog.range.to, latestDate);
}

// The program's help takes each synopsis from the subcommand's usage, and
// wraps it for its own column.
TEST(CommandLine, SynopsesFromTheUsage) {
    // Each usage is a small one made for a single rule. For "stamp" the text starts at column 8;
    // the long option has 51 characters, which makes 59, and "--at" brings it to 64. The quoted
    // stamp has 18 more, and 64 + 1 + 18 = 83 is over 80, so it moves down whole.
    struct Case {
        const char* name;
        const char* usage;
        const char* synopsis;
    } cases[] = {
        {"go", "Usage: marlek go [--fast] FILE\nGoes.\n", "[--fast] FILE"},
        {"go", "Usage: marlek go\nGoes.\n", ""},
        // The usage's own line breaks go; the help breaks where its width
        // asks, between bracketed parts.
        {"report",
         "Usage: marlek report [--by year|month|day] [--month-starts DAY] [--from DATE]\n"
         "                     [--to DATE] [--format text|csv|json] [--total] [--chart]\n"
         "                     [--color[=WHEN]]\n"
         "Prints one row a period.\n",
         "[--by year|month|day] [--month-starts DAY] [--from DATE] [--to DATE]\n"
         "         [--format text|csv|json] [--total] [--chart] [--color[=WHEN]]"},
        // Never inside quotes: the blank of a stamp stays on its line.
        {"stamp", "Usage: marlek stamp --an-option-long-enough-to-fill-most-of-the-line-xy --at \"YYYY-MM-DD HH:MM\"\n",
         "--an-option-long-enough-to-fill-most-of-the-line-xy --at\n         \"YYYY-MM-DD HH:MM\""},
        // A group too long for the rest of the line breaks before one of
        // its alternatives.
        {"delete",
         "Usage: marlek delete [--dry-run] (--last | --at \"YYYY-MM-DD HH:MM\" [--time H:MM]\n"
         "                                  | --from DATE --to DATE)\n"
         "Takes entries out of the log.\n",
         "[--dry-run] (--last | --at \"YYYY-MM-DD HH:MM\" [--time H:MM]\n"
         "         | --from DATE --to DATE)"},
        // [OPTION]... is every option listed but -h and those already named.
        {"show",
         "Usage: marlek show --format F [OPTION]...\nShows.\n\nOptions:\n"
         "  --format F      the format\n"
         "  --color[=WHEN]  colour\n"
         "  -n, --dry-run   change nothing\n"
         "  -h, --help      show this help and exit\n"
         "\nExit status: 0.\n  --not-an-option\n",
         "--format F [--color[=WHEN]] [-n, --dry-run]"},
    };
    // The usage is printed on a failure, as several rows share the name "go".
    for (const Case& c : cases) EXPECT_EQ(helpSynopsis(c.name, c.usage), c.synopsis) << c.usage;
    // The real usages, to catch a change in them that would spoil the program's help. For export
    // the line reaches column 70 after "[--to DATE]", and "[--account NAME]" would take it to 87.
    EXPECT_EQ(helpSynopsis("export", exportUsage),
              "--format csv|json|journal|timeclock [--from DATE] [--to DATE]\n"
              "         [--account NAME] [--against NAME]");
    EXPECT_EQ(helpSynopsis("report", reportUsage),
              "[--by year|month|day] [--month-starts DAY] [--from DATE] [--to DATE]\n"
              "         [--format text|csv|json] [--total] [--chart] [--color[=WHEN]]");
}

// The program's help lists every subcommand of the table, and each has help
// of its own.
TEST(CommandLine, EverySubcommandIsInTheHelp) {
    const std::string usage = programUsage();
    for (const Subcommand& subcommand : subcommands()) {
        // The blank after the name matters: without it "merge" would be found in the row of
        // merge-file even if its own were gone.
        EXPECT_NE(usage.find("  " + std::string(subcommand.name) + " "), std::string::npos) << subcommand.name;
        // 14 is the length of "Usage: marlek ". synopsisWords skips that many characters and the
        // name without looking at them, so a usage that began in another way would give a wrong
        // synopsis.
        EXPECT_EQ(subcommand.usage.substr(0, 14 + subcommand.name.size()),
                  "Usage: marlek " + std::string(subcommand.name))
            << subcommand.name;
        // Compares addresses, so two rows with the same name would fail here: the search returns
        // the first of them for both.
        EXPECT_EQ(findSubcommand(subcommand.name), &subcommand);
    }
}

}  // namespace

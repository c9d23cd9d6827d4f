#include "cli/command_line.h"

#include <chrono>
#include <csignal>

#include "cli/add_command.h"
#include "cli/log_export.h"
#include "cli/log_report.h"

namespace {

constexpr std::string_view programUsage =
    "Usage: marlek [-C DIR] [COMMAND [OPTION]...]\n"
    "Keeps a log of the time spent on line and what it cost.\n"
    "With no command, marlek starts the full-screen program.\n"
    "\n"
    "Commands:\n"
    "  add DURATION [--at \"YYYY-MM-DD HH:MM\"]\n"
    "        record a time on line (H:MM or minutes), stamped now or then\n"
    "  report [--by year|month|day] [--from DATE] [--to DATE] [--chart]\n"
    "        the entries, time on line and cost of each period, and their total\n"
    "  export --format csv|json|journal|timeclock [--from DATE] [--to DATE]\n"
    "         [--account NAME] [--against NAME]\n"
    "        every entry, for a spreadsheet, a script or an accounting program\n"
    "\n"
    "Options:\n"
    "  -C DIR        run as if started in DIR (its MARLEK.CFG, its data directory)\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "'marlek COMMAND --help' shows the options of a command. DATE is YYYY-MM-DD.\n"
    "Exit status: 0 on success, 2 for a usage error, otherwise the number of the\n"
    "runtime error (106 for a damaged line of the log).\n";

constexpr std::string_view addUsage =
    "Usage: marlek add DURATION [--at \"YYYY-MM-DD HH:MM\"]\n"
    "Records DURATION on line in the log, priced at the rates of MARLEK.CFG (or\n"
    "the defaults) and put in date order, as the main screen records it.\n"
    "\n"
    "DURATION is H:MM (hours 0-99, minutes 00-59) or whole minutes (0-5999).\n"
    "\n"
    "Options:\n"
    "  --at \"YYYY-MM-DD HH:MM\"  stamp the entry then instead of now (seconds after\n"
    "                           the minutes are allowed and dropped)\n"
    "  -h, --help               show this help and exit\n"
    "\n"
    "Prints the entry as the log browser shows it, then the total of its month.\n";

constexpr std::string_view reportUsage =
    "Usage: marlek report [--by year|month|day] [--from DATE] [--to DATE] [--chart]\n"
    "Prints one row a period: the period, the number of entries, the time on line\n"
    "(H:MM) and the cost; then a total row. Periods without entries are left out.\n"
    "\n"
    "Options:\n"
    "  --by year|month|day  the period of a row (default: month)\n"
    "  --from DATE          only entries stamped on DATE (YYYY-MM-DD) or later\n"
    "  --to DATE            only entries stamped on DATE or earlier\n"
    "  --chart              a bar for each period's cost instead of the table\n"
    "  -h, --help           show this help and exit\n";

constexpr std::string_view exportUsage =
    "Usage: marlek export --format csv|json|journal|timeclock [OPTION]...\n"
    "Writes the entries of the log, in log order, to standard output.\n"
    "\n"
    "Formats:\n"
    "  csv        a header line, then one line an entry: date, time, weekday,\n"
    "             hours, minutes, hourly_rate, surcharge_rate, cost\n"
    "  json       one array of objects: start, weekday, minutes, hourly_rate,\n"
    "             surcharge_rate, cost\n"
    "  journal    one transaction an entry, its cost in dollars, for hledger and\n"
    "             ledger\n"
    "  timeclock  an i and an o line an entry, for hledger\n"
    "\n"
    "Options:\n"
    "  --format F      the format (required)\n"
    "  --from DATE     only entries stamped on DATE (YYYY-MM-DD) or later\n"
    "  --to DATE       only entries stamped on DATE or earlier\n"
    "  --account NAME  journal: the account charged (default: expenses:online);\n"
    "                  timeclock: the account timed (default: online:service)\n"
    "  --against NAME  journal: the account it is balanced against\n"
    "                  (default: liabilities:service)\n"
    "  -h, --help      show this help and exit\n";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of text made of digits only; false for anything else.
bool digitsValue(std::string_view text, int& value) {
    if (text.empty() || text.size() > 4) return false;
    value = 0;
    for (char c : text) {
        if (!isDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// An account name both hledger and ledger take whole: two blanks or a tab
// would end it, and brackets or a leading semicolon mean something else.
bool goodAccountName(std::string_view name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    if (name.front() == ';' || name.front() == '(' || name.front() == '[') return false;
    if (name.find("  ") != std::string_view::npos) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < ' ' || c == 127) return false;
    return true;
}

struct Arguments {
    const std::vector<std::string_view>& list;
    std::size_t next;
};

// The value of option name at list[next - 1]: after "=" in the same argument,
// or the next argument.
bool optionValue(Arguments& args, std::string_view argument, std::string_view name,
                 std::string_view& value, std::string& error) {
    if (argument.size() > name.size()) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    if (args.next >= args.list.size()) {
        error = name;
        error += " needs a value";
        return false;
    }
    value = args.list[args.next++];
    return true;
}

// argument is name or name=VALUE.
bool isOption(std::string_view argument, std::string_view name) {
    return argument == name ||
           (argument.size() > name.size() && argument.substr(0, name.size()) == name &&
            argument[name.size()] == '=');
}

bool parseSubcommand(Arguments& args, CommandLine& line, std::string& error) {
    const std::string_view prefix = line.command == Command::add      ? "add: "
                                    : line.command == Command::report ? "report: "
                                                                      : "export: ";
    for (std::size_t i = args.next; i < args.list.size(); ++i)
        if (args.list[i] == "-h" || args.list[i] == "--help") {
            line.helpAsked = true;
            return true;
        }

    bool durationGiven = false;
    bool accountGiven = false;
    bool againstGiven = false;
    while (args.next < args.list.size()) {
        std::string_view argument = args.list[args.next++];
        std::string_view value;
        auto fail = [&](std::string message) {
            error = std::string(prefix) + message;
            return false;
        };
        auto takeValue = [&](std::string_view name) {
            if (optionValue(args, argument, name, value, error)) return true;
            error = std::string(prefix) + error;
            return false;
        };
        bool reportOrExport = line.command == Command::report || line.command == Command::exportLog;

        if (line.command == Command::add && isOption(argument, "--at")) {
            if (!takeValue("--at")) return false;
            if (!parseStamp(value, line.stamp))
                return fail("--at: not a date and time: " + quoted(value) +
                            " (\"YYYY-MM-DD HH:MM\")");
            line.stampGiven = true;
        } else if (reportOrExport && (isOption(argument, "--from") || isOption(argument, "--to"))) {
            bool from = isOption(argument, "--from");
            std::string_view name = from ? "--from" : "--to";
            if (!takeValue(name)) return false;
            int year = 0, month = 0, day = 0;
            if (!parseDate(value, year, month, day))
                return fail(std::string(name) + ": not a date: " + quoted(value) + " (YYYY-MM-DD)");
            (from ? line.range.from : line.range.to) = dateNumber(year, month, day);
        } else if (line.command == Command::report && isOption(argument, "--by")) {
            if (!takeValue("--by")) return false;
            if (value == "year")
                line.period = ReportPeriod::year;
            else if (value == "month")
                line.period = ReportPeriod::month;
            else if (value == "day")
                line.period = ReportPeriod::day;
            else
                return fail("--by: not a period: " + quoted(value) + " (year, month or day)");
        } else if (line.command == Command::report && argument == "--chart") {
            line.chart = true;
        } else if (line.command == Command::exportLog && isOption(argument, "--format")) {
            if (!takeValue("--format")) return false;
            if (value == "csv")
                line.format = ExportFormat::csv;
            else if (value == "json")
                line.format = ExportFormat::json;
            else if (value == "journal")
                line.format = ExportFormat::journal;
            else if (value == "timeclock")
                line.format = ExportFormat::timeclock;
            else
                return fail("--format: not a format: " + quoted(value) +
                            " (csv, json, journal or timeclock)");
        } else if (line.command == Command::exportLog &&
                   (isOption(argument, "--account") || isOption(argument, "--against"))) {
            bool account = isOption(argument, "--account");
            std::string_view name = account ? "--account" : "--against";
            if (!takeValue(name)) return false;
            if (!goodAccountName(value))
                return fail(std::string(name) + ": not an account name: " + quoted(value));
            (account ? line.account : line.against) = value;
            (account ? accountGiven : againstGiven) = true;
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            return fail("unknown option " + quoted(argument));
        } else if (line.command == Command::add && !durationGiven) {
            if (!parseDuration(argument, line.hoursOnLine, line.minutesOnLine))
                return fail("not a duration: " + quoted(argument) +
                            " (H:MM, or whole minutes up to 5999)");
            durationGiven = true;
        } else {
            return fail("unexpected argument " + quoted(argument));
        }
    }

    if (line.command == Command::add && !durationGiven)
        return (error = "add: needs a DURATION", false);
    if (line.range.from > line.range.to)
        return (error = std::string(prefix) + "--from is after --to", false);
    if (line.command == Command::exportLog) {
        if (line.format == ExportFormat::none) return (error = "export: needs --format", false);
        if (accountGiven && line.format != ExportFormat::journal &&
            line.format != ExportFormat::timeclock)
            return (error = "export: --account is for the journal and timeclock formats", false);
        if (againstGiven && line.format != ExportFormat::journal)
            return (error = "export: --against is for the journal format", false);
    }
    return true;
}

}  // namespace

bool parseDuration(std::string_view text, int& hours, int& minutes) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        int total = 0;
        if (!digitsValue(text, total) || total > 5999) return false;
        hours = total / 60;
        minutes = total % 60;
        return true;
    }
    std::string_view hoursText = text.substr(0, colon);
    std::string_view minutesText = text.substr(colon + 1);
    int h = 0, m = 0;
    if (hoursText.size() > 2 || minutesText.size() != 2 || !digitsValue(hoursText, h) ||
        !digitsValue(minutesText, m) || m > 59)
        return false;
    hours = h;
    minutes = m;
    return true;
}

bool parseDate(std::string_view text, int& year, int& month, int& day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int y = 0, m = 0, d = 0;
    if (!digitsValue(text.substr(0, 4), y) || text[5] == '-' ||
        !digitsValue(text.substr(5, 2), m) || !digitsValue(text.substr(8, 2), d) || y < 1900)
        return false;
    using namespace std::chrono;
    if (!year_month_day(std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                        std::chrono::day(static_cast<unsigned>(d)))
             .ok())
        return false;
    year = y;
    month = m;
    day = d;
    return true;
}

bool parseStamp(std::string_view text, ClockStamp& stamp) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Seconds, as `date '+%F %T'` gives them, are allowed and dropped.
    if (text.size() == 19 && (text[16] != ':' || !isDigit(text[17]) ||
                              !digitsValue(text.substr(17, 2), second) || second > 59))
        return false;
    if ((text.size() != 16 && text.size() != 19) || text[10] != ' ' || text[13] != ':' ||
        !parseDate(text.substr(0, 10), year, month, day) || !isDigit(text[11]) ||
        !digitsValue(text.substr(11, 2), hour) || !isDigit(text[14]) ||
        !digitsValue(text.substr(14, 2), minute) || hour > 23 || minute > 59)
        return false;
    using namespace std::chrono;
    const weekday dayOfWeek{sys_days{
        year_month_day{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                       std::chrono::day(static_cast<unsigned>(day))}}};
    stamp.year = static_cast<std::uint16_t>(year);
    stamp.day = static_cast<std::uint16_t>(day);
    stamp.hour = static_cast<std::uint16_t>(hour);
    stamp.minute = static_cast<std::uint16_t>(minute);
    stamp.monthName = monthNameOf(month);
    stamp.weekdayName = weekdayNameOf(static_cast<int>(dayOfWeek.c_encoding()));
    return true;
}

bool parseCommandLine(const std::vector<std::string_view>& arguments, CommandLine& line,
                      std::string& error) {
    line = CommandLine{};
    Arguments args{arguments, 0};
    while (args.next < arguments.size()) {
        std::string_view argument = arguments[args.next++];
        if (argument == "-C") {
            if (args.next >= arguments.size()) return (error = "-C needs a directory", false);
            line.directories.emplace_back(arguments[args.next++]);
        } else if (argument == "-h" || argument == "--help" || argument == "--version") {
            if (args.next < arguments.size())
                return (error = std::string(argument) + " takes no arguments", false);
            line.command = argument == "--version" ? Command::version : Command::help;
            return true;
        } else if (argument == "add" || argument == "report" || argument == "export") {
            line.command = argument == "add"      ? Command::add
                           : argument == "report" ? Command::report
                                                  : Command::exportLog;
            return parseSubcommand(args, line, error);
        } else if (!argument.empty() && argument[0] == '-') {
            return (error = "unknown option " + quoted(argument), false);
        } else {
            return (error = "unknown command " + quoted(argument), false);
        }
    }
    return true;
}

std::string_view usageText(Command command) {
    switch (command) {
        case Command::add: return addUsage;
        case Command::report: return reportUsage;
        case Command::exportLog: return exportUsage;
        default: return programUsage;
    }
}

int runCommandLine(const CommandLine& line) {
    // A reader that stops early (| head) ends the output by SIGPIPE, status
    // 141, even when the caller left the signal ignored (a systemd service
    // does): else the write's EPIPE would pass for a printer's fault, 160.
    std::signal(SIGPIPE, SIG_DFL);
    if (line.helpAsked || line.command == Command::help) return printUsage(usageText(line.command));
    switch (line.command) {
        case Command::version: return printVersion();
        case Command::add: return runAdd(line);
        case Command::report: return runReport(line);
        case Command::exportLog: return runExport(line);
        default: return 2;
    }
}

/*
 * Reads the options of a report, sums the log's entries by period and prints the result as a
 * table, chart, CSV, JSON or a bare total. parseReport fills the options and refuses pairs that do
 * not go together; runReport then does the work. The log is opened in parts, and each part is
 * summed into a slot of its own, so the threads need no lock. Only when the summing is over are
 * failures looked at and the slots added up in log order. All output is put after that, from the
 * one finished report.
 */
#include "cli/report_command.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cli/entry_reader.h"
#include "cli/report_formats.h"
#include "console/terminal_traits.h"
#include "store/calendar.h"
#include "store/parallel.h"

namespace {

// Width is counted in bytes of text. Text longer than width is put whole, never cut, so callers
// work out the widest text first.
void putPadded(TextOutput& out, const std::string& text, std::size_t width, bool right) {
    if (!right) putText(out, text);
    for (std::size_t i = text.size(); i < width; ++i) putChar(out, ' ');
    if (right) putText(out, text);
}

// A style before the text it marks, and every attribute off after it; a
// style the terminal lacks (empty) puts neither.
void startStyle(TextOutput& out, const std::string& style) { putText(out, style); }
void endStyle(TextOutput& out, const std::string& style, const LineColours& colours) {
    if (!style.empty()) putText(out, colours.plain);
}

// The words an option takes, each with its value. parseReport hands these tables to takeChoice, so
// a new word needs a row here and, for a format, a branch in runReport.
constexpr Choice<ReportPeriod> periodChoices[] = {
    {"year", ReportPeriod::year}, {"month", ReportPeriod::month}, {"day", ReportPeriod::day}};

constexpr Choice<ColourChoice> colourChoices[] = {{"auto", ColourChoice::automatic},
                                                  {"always", ColourChoice::always},
                                                  {"never", ColourChoice::never}};

constexpr Choice<ReportFormat> formatChoices[] = {
    {"text", ReportFormat::text}, {"csv", ReportFormat::csv}, {"json", ReportFormat::json}};

}  // namespace

void putReportTable(TextOutput& out, const LogReport& report, const LineColours& colours) {
    struct Row {
        std::string period, entries, time, cost;
    };
    // Every cell is made into text before any is put, because a column's width is known only once
    // its longest text is.
    std::vector<Row> rows;
    // Two more than the periods: the heading and the total row.
    rows.reserve(report.periods.size() + 2);
    rows.push_back({"period", "entries", "time", "cost"});
    for (const PeriodTotal& p : report.periods)
        rows.push_back({periodName(report, p.period), std::to_string(p.entries),
                        hoursAndMinutesText(p.minutes), centsText(p.cents)});
    const PeriodTotal& t = report.total;
    rows.push_back(
        {"total", std::to_string(t.entries), hoursAndMinutesText(t.minutes), centsText(t.cents)});
    // The heading and the total count too: a total is often longer than any period's figure.
    std::size_t widths[4] = {};
    for (const Row& row : rows) {
        widths[0] = std::max(widths[0], row.period.size());
        widths[1] = std::max(widths[1], row.entries.size());
        widths[2] = std::max(widths[2], row.time.size());
        widths[3] = std::max(widths[3], row.cost.size());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // An empty style puts no codes, so ordinary rows go through the same calls. It is static
        // so that the reference below can bind to it without a copy.
        static const std::string none;
        const std::string& style = i == 0                 ? colours.foreground[ansiCyan]
                                   : i + 1 == rows.size() ? colours.bold
                                                          : none;
        startStyle(out, style);
        putPadded(out, row.period, widths[0], false);
        putText(out, "  ");
        putPadded(out, row.entries, widths[1], true);
        putText(out, "  ");
        putPadded(out, row.time, widths[2], true);
        putText(out, "  ");
        putPadded(out, row.cost, widths[3], true);
        endStyle(out, style, colours);
        // The newline comes after the style has ended, so that no attribute runs on into the next
        // line.
        putChar(out, '\n');
    }
}

// Goes over the periods twice: first for the widest label, the widest cost and the largest cost,
// then to draw each bar against them.
void putReportChart(TextOutput& out, const LogReport& report, int width, bool utf8,
                    const LineColours& colours) {
    // Eighths of a block, from one to seven, then the whole block.
    static constexpr const char* eighths[] = {"",       "\u258F", "\u258E", "\u258D", "\u258C",
                                              "\u258B", "\u258A", "\u2589", "\u2588"};
    std::size_t labelWidth = std::string_view("total").size();
    // The total's cost is left out of this width: its line has no bar to make room for.
    std::size_t costWidth = 0;
    std::int64_t largest = 0;
    for (const PeriodTotal& p : report.periods) {
        labelWidth = std::max(labelWidth, periodName(report, p.period).size());
        costWidth = std::max(costWidth, centsText(p.cents).size());
        largest = std::max(largest, p.cents);
    }
    // The label, a blank, the bar, a blank, the cost: the bar takes what is left.
    std::int64_t room = width - static_cast<std::int64_t>(labelWidth + costWidth) - 2;
    // With a width of 80, labels of 7 and costs of 6, 65 columns are left. On a very narrow
    // terminal the result could be zero or less; one column is kept and the line runs over the
    // width.
    room = std::max<std::int64_t>(room, 1);
    // Bar lengths are counted in steps: eighths of a column with block characters, whole columns
    // with '#'.
    const std::int64_t steps = utf8 ? 8 : 1;
    for (const PeriodTotal& p : report.periods) {
        putPadded(out, periodName(report, p.period), labelWidth, false);
        putChar(out, ' ');
        std::int64_t length = 0;
        // With room 65, eighths and a largest cost of 1000, a cost of 333 gives (333 * 65 * 8 * 2
        // + 1000) / 2000 = 173 steps: 21 whole blocks and five eighths. The largest itself gives
        // 520, exactly 65 blocks. The test of largest also keeps the division from zero.
        if (largest > 0 && p.cents > 0) {
            // Rounded to the nearest step; a cost above nothing shows at least one.
            length = (p.cents * room * steps * 2 + largest) / (largest * 2);
            length = std::max<std::int64_t>(length, 1);
        }
        if (length > 0) {
            const std::string& bar = colours.foreground[ansiGreen];
            startStyle(out, bar);
            for (std::int64_t i = 0; i < length / steps; ++i) putText(out, utf8 ? eighths[8] : "#");
            // A remainder of zero picks the empty first string, so a bar of whole blocks gets
            // nothing more.
            if (utf8) putText(out, eighths[length % steps]);
            endStyle(out, bar, colours);
            putChar(out, ' ');
        }
        putText(out, centsText(p.cents));
        putChar(out, '\n');
    }
    startStyle(out, colours.bold);
    putPadded(out, "total", labelWidth, false);
    putChar(out, ' ');
    putText(out, centsText(report.total.cents));
    endStyle(out, colours.bold, colours);
    putChar(out, '\n');
}

namespace {

// The report over several cores: each part of the log is summed by a thread
// of its own; the sums, whole numbers all, are then added up in log order.
struct ReportScan {
    LogView view;
    ReportPeriod by = ReportPeriod::month;
    int monthStarts = 0;
    DateRange range;
    bool totalOnly = false;  // no periods wanted
    // One slot for each part of the log, at the same index. Sized before the threads start and not
    // resized while they run.
    std::vector<LogReport> parts;
};

void sumReportPart(ReportScan& scan, std::size_t index) {
    // Summed in a record of the thread's own: neighbours in one array
    // would share their cache lines between the threads.
    LogReport part;
    part.by = scan.by;
    part.monthStarts = scan.monthStarts;
    LogEntry entry;
    int month = 0;
    std::int32_t cents = 0;
    CentsMemo memo;
    // Without periods there is nothing to look up for an entry, so only the part's total is kept.
    if (scan.totalOnly) {
        PeriodTotal& total = part.total;
        while (nextPartEntry(scan.view, index, scan.range, entry, month, cents, memo)) {
            ++total.entries;
            total.minutes += entry.hoursOnLine * 60 + entry.minutesOnLine;
            total.cents += cents;
        }
    } else {
        // Most entries are of the date of the one before, in its period.
        PeriodTotal* last = nullptr;
        // The date last stands for; read only once last is set.
        int lastYear = 0, lastMonth = 0, lastDay = 0;
        while (nextPartEntry(scan.view, index, scan.range, entry, month, cents, memo)) {
            const std::int64_t minutes = entry.hoursOnLine * 60 + entry.minutesOnLine;
            if (last != nullptr && entry.day == lastDay && month == lastMonth &&
                entry.year == lastYear) {
                // This way round addToReport has to add to both the period and the part's total
                // itself. Of three entries in a row with one date, the first goes through
                // addToReport and the other two come here.
                for (PeriodTotal* total : {last, &part.total}) {
                    ++total->entries;
                    total->minutes += minutes;
                    total->cents += cents;
                }
                continue;
            }
            // Taken anew at each call, since a new period may move the totals already held.
            last = &addToReport(part, entry.year, month, entry.day, minutes, cents);
            lastYear = entry.year;
            lastMonth = month;
            lastDay = entry.day;
        }
    }
    scan.parts[index] = std::move(part);
}

}  // namespace

Parsed parseReport(Arguments& args, ReportOptions& options) {
    static const option longOptions[] = {{"by", required_argument, nullptr, 'b'},
                                         {"month-starts", required_argument, nullptr, 'm'},
                                         {"from", required_argument, nullptr, 'f'},
                                         {"to", required_argument, nullptr, 't'},
                                         {"format", required_argument, nullptr, 'F'},
                                         {"total", no_argument, nullptr, 'T'},
                                         {"chart", no_argument, nullptr, 'c'},
                                         {"color", optional_argument, nullptr, 'k'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        // Tried first: --from and --to have no branch of their own below.
        if (takeRangeOption(args, code, options.range)) continue;
        if (code == 'c') {
            options.chart = true;
        } else if (code == 'T') {
            options.totalOnly = true;
        } else if (code == 'm') {
            takeMonthStart(args, optarg, options.monthStarts);
        } else if (code == 'F') {
            takeChoice(args, "--format", "format", optarg, formatChoices, options.format);
            // Kept apart from the format itself, so that --total can refuse even --format text.
            options.formatGiven = true;
        } else if (code == 'k') {
            // --color alone is always, as in git.
            takeChoice(args, "--color", "choice", optarg != nullptr ? optarg : "always",
                       colourChoices, options.colour);
        } else if (code == 'b') {
            takeChoice(args, "--by", "period", optarg, periodChoices, options.period);
        }
    }
    if (const std::vector<std::string_view> operands = operandsOf(args); !operands.empty())
        usageProblem(args, "unexpected argument " + quoted(operands[0]));
    checkRange(args, options.range);
    // Checked after the loop, as are the pairs below, so the order in which the options were given
    // makes no difference. Zero stands for --month-starts not given.
    if (options.monthStarts != 0 && options.period != ReportPeriod::month)
        usageProblem(args, "--month-starts is for --by month");
    if (options.totalOnly && (options.chart || options.formatGiven))
        usageProblem(args, "--total prints the total alone: not with --chart or --format");
    if (options.chart && options.format != ReportFormat::text)
        usageProblem(args, "--chart is for the text format");
    return parseOutcome(args);
}

int runReport(const ReportOptions& line) {
    LogReport report;
    report.by = line.period;
    report.monthStarts = line.monthStarts;
    ReportScan scan;
    shareOneArena();
    // When this is false the report stays empty, and is still printed in the format asked for,
    // with zero totals.
    if (openLogParts(scan.view)) {
        scan.by = line.period;
        scan.monthStarts = line.monthStarts;
        scan.range = line.range;
        scan.totalOnly = line.totalOnly;
        scan.parts.resize(scan.view.parts.size());
        // The lines below read the slots, so they rely on every part being summed when this
        // returns.
        forEachPart(scan.view.parts.size(), scan.view.threads,
                    [&](std::size_t index) { sumReportPart(scan, index); });
        LogView& view = scan.view;
        // An index of parts.size() means that no part failed. This comes before any text is put,
        // so a damaged line is dealt with ahead of the report.
        if (std::size_t failed = firstFailedPart(view); failed < view.parts.size())
            endAtProblem(view, failed);
        // Slots from counted on are left out of the report, even though their parts were summed.
        const std::size_t counted = partsInLog(view);
        // A period that runs over the border of two parts has a sum in each; they come together
        // here.
        for (std::size_t i = 0; i < counted; ++i) addReport(report, scan.parts[i]);
        closeLogView(view);
    }
    TextOutput out;
    // Goes first without hiding another choice, as parseReport refuses --total with --chart or
    // --format.
    if (line.totalOnly) {
        putReportTotal(out, report);
    } else if (line.format == ReportFormat::csv) {
        putReportCsv(out, report);
    } else if (line.format == ReportFormat::json) {
        putReportJson(out, report);
    } else {
        // Colours are looked up for the text forms alone, so CSV and JSON are put without them.
        const LineColours colours = coloursFor(line.colour, out.fd);
        if (line.chart)
            putReportChart(out, report, lineWidth(out.fd), localeIsUtf8(), colours);
        else
            putReportTable(out, report, colours);
    }
    flushOutput(out);
    return 0;
}

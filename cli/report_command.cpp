#include "cli/report_command.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cli/entry_reader.h"
#include "console/terminal_traits.h"
#include "store/calendar.h"
#include "store/parallel.h"

namespace {

CalendarDate periodOf(ReportPeriod by, int year, int month, int day) {
    switch (by) {
        case ReportPeriod::year: return {year, 1, 1};
        case ReportPeriod::month: return {year, month, 1};
        default: return {year, month, day};
    }
}

// Whether the date falls in period, one of the kind by: only the fields
// that the kind of period has are compared.
bool inPeriod(ReportPeriod by, const CalendarDate& period, int year, int month, int day) {
    if (period.year != year) return false;
    if (by == ReportPeriod::year) return true;
    return period.month == month && (by == ReportPeriod::month || period.day == day);
}

void add(PeriodTotal& total, std::int64_t minutes, std::int64_t cents) {
    ++total.entries;
    total.minutes += minutes;
    total.cents += cents;
}

void add(PeriodTotal& total, const PeriodTotal& more) {
    total.entries += more.entries;
    total.minutes += more.minutes;
    total.cents += more.cents;
}

// The total of the period that starts on period, made empty in its place
// among periods when there is none. Periods mostly come in date order, so
// a new one almost always goes after the last.
PeriodTotal& periodTotalAt(std::vector<PeriodTotal>& periods, const CalendarDate& period) {
    auto at = periods.end();
    if (!periods.empty() && periods.back().period >= period)
        at = std::lower_bound(
            periods.begin(), periods.end(), period,
            [](const PeriodTotal& p, const CalendarDate& key) { return p.period < key; });
    if (at == periods.end() || at->period != period)
        at = periods.insert(at, PeriodTotal{period, 0, 0, 0});
    return *at;
}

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

constexpr Choice<ReportPeriod> periodChoices[] = {
    {"year", ReportPeriod::year}, {"month", ReportPeriod::month}, {"day", ReportPeriod::day}};

constexpr Choice<ColourChoice> colourChoices[] = {{"auto", ColourChoice::automatic},
                                                  {"always", ColourChoice::always},
                                                  {"never", ColourChoice::never}};

}  // namespace

void addToReport(LogReport& report, int year, int month, int day, std::int64_t minutes,
                 std::int64_t cents) {
    add(report.total, minutes, cents);
    // The log is in date order, so an entry almost always falls in the last
    // period: found without working out its period.
    std::vector<PeriodTotal>& periods = report.periods;
    if (!periods.empty() && inPeriod(report.by, periods.back().period, year, month, day))
        return add(periods.back(), minutes, cents);
    add(periodTotalAt(periods, periodOf(report.by, year, month, day)), minutes, cents);
}

void addReport(LogReport& report, const LogReport& part) {
    for (const PeriodTotal& period : part.periods)
        add(periodTotalAt(report.periods, period.period), period);
    add(report.total, part.total);
}

std::string periodText(ReportPeriod by, const CalendarDate& period) {
    char text[16];
    char* at = putZeroPaddedAt(text, static_cast<unsigned>(period.year), 4);
    if (by != ReportPeriod::year) {
        *at++ = '-';
        at = putZeroPaddedAt(at, static_cast<unsigned>(period.month), 2);
    }
    if (by == ReportPeriod::day) {
        *at++ = '-';
        at = putZeroPaddedAt(at, static_cast<unsigned>(period.day), 2);
    }
    return std::string(text, at);
}

void putReportTable(TextOutput& out, const LogReport& report, const LineColours& colours) {
    struct Row {
        std::string period, entries, time, cost;
    };
    std::vector<Row> rows;
    rows.reserve(report.periods.size() + 2);
    rows.push_back({"period", "entries", "time", "cost"});
    for (const PeriodTotal& p : report.periods)
        rows.push_back({periodText(report.by, p.period), std::to_string(p.entries),
                        hoursAndMinutesText(p.minutes), centsText(p.cents)});
    const PeriodTotal& t = report.total;
    rows.push_back(
        {"total", std::to_string(t.entries), hoursAndMinutesText(t.minutes), centsText(t.cents)});
    std::size_t widths[4] = {};
    for (const Row& row : rows) {
        widths[0] = std::max(widths[0], row.period.size());
        widths[1] = std::max(widths[1], row.entries.size());
        widths[2] = std::max(widths[2], row.time.size());
        widths[3] = std::max(widths[3], row.cost.size());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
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
        putChar(out, '\n');
    }
}

void putReportChart(TextOutput& out, const LogReport& report, int width, bool utf8,
                    const LineColours& colours) {
    // Eighths of a block, from one to seven, then the whole block.
    static constexpr const char* eighths[] = {"",       "\u258F", "\u258E", "\u258D", "\u258C",
                                              "\u258B", "\u258A", "\u2589", "\u2588"};
    std::size_t labelWidth = std::string_view("total").size();
    std::size_t costWidth = 0;
    std::int64_t largest = 0;
    for (const PeriodTotal& p : report.periods) {
        labelWidth = std::max(labelWidth, periodText(report.by, p.period).size());
        costWidth = std::max(costWidth, centsText(p.cents).size());
        largest = std::max(largest, p.cents);
    }
    // The label, a blank, the bar, a blank, the cost: the bar takes what is left.
    std::int64_t room = width - static_cast<std::int64_t>(labelWidth + costWidth) - 2;
    room = std::max<std::int64_t>(room, 1);
    const std::int64_t steps = utf8 ? 8 : 1;
    for (const PeriodTotal& p : report.periods) {
        putPadded(out, periodText(report.by, p.period), labelWidth, false);
        putChar(out, ' ');
        std::int64_t length = 0;
        if (largest > 0 && p.cents > 0) {
            // Rounded to the nearest step; a cost above nothing shows at least one.
            length = (p.cents * room * steps * 2 + largest) / (largest * 2);
            length = std::max<std::int64_t>(length, 1);
        }
        if (length > 0) {
            const std::string& bar = colours.foreground[ansiGreen];
            startStyle(out, bar);
            for (std::int64_t i = 0; i < length / steps; ++i) putText(out, utf8 ? eighths[8] : "#");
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
    DateRange range;
    std::vector<LogReport> parts;
};

void sumReportPart(ReportScan& scan, std::size_t index) {
    // Summed in a record of the thread's own: neighbours in one array
    // would share their cache lines between the threads.
    LogReport part;
    part.by = scan.by;
    LogEntry entry;
    int month = 0;
    std::int32_t cents = 0;
    while (nextPartEntry(scan.view, index, scan.range, entry, month, cents))
        addToReport(part, entry.year, month, entry.day,
                    entry.hoursOnLine * 60 + entry.minutesOnLine, cents);
    scan.parts[index] = std::move(part);
}

}  // namespace

Parsed parseReport(Arguments& args, ReportOptions& options) {
    static const option longOptions[] = {{"by", required_argument, nullptr, 'b'},
                                         {"from", required_argument, nullptr, 'f'},
                                         {"to", required_argument, nullptr, 't'},
                                         {"chart", no_argument, nullptr, 'c'},
                                         {"color", optional_argument, nullptr, 'k'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        if (takeRangeOption(args, code, options.range)) continue;
        if (code == 'c') {
            options.chart = true;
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
    return parseOutcome(args);
}

int runReport(const ReportOptions& line) {
    LogReport report;
    report.by = line.period;
    ReportScan scan;
    if (openLogParts(scan.view)) {
        scan.by = line.period;
        scan.range = line.range;
        scan.parts.resize(scan.view.parts.size());
        forEachPart(scan.view.parts.size(), scan.view.threads,
                    [&](std::size_t index) { sumReportPart(scan, index); });
        LogView& view = scan.view;
        if (std::size_t failed = firstFailedPart(view); failed < view.parts.size())
            endAtProblem(view, failed);
        const std::size_t counted = partsInLog(view);
        for (std::size_t i = 0; i < counted; ++i) addReport(report, scan.parts[i]);
        closeLogView(view);
    }
    TextOutput out;
    const LineColours colours = coloursFor(line.colour, out.fd);
    if (line.chart)
        putReportChart(out, report, lineWidth(out.fd), localeIsUtf8(), colours);
    else
        putReportTable(out, report, colours);
    flushOutput(out);
    return 0;
}

#include "cli/report_formats.h"

namespace {

const char* byName(ReportPeriod by) {
    switch (by) {
        case ReportPeriod::year: return "year";
        case ReportPeriod::day: return "day";
        default: return "month";
    }
}

char* putDateAt(char* at, const CalendarDate& date) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(date.year), 4);
    *at++ = '-';
    at = putZeroPaddedAt(at, static_cast<unsigned>(date.month), 2);
    *at++ = '-';
    return putZeroPaddedAt(at, static_cast<unsigned>(date.day), 2);
}

// The room a line of either form takes at most: three dates, four numbers
// of 20 digits, the keys.
constexpr std::size_t lineRoom = 256;

// entries,minutes,time,cost and the line end.
char* putCsvFigures(char* at, const PeriodTotal& total) {
    at = putIntegerAt(at, total.entries);
    *at++ = ',';
    at = putIntegerAt(at, total.minutes);
    *at++ = ',';
    at = putHoursAndMinutesAt(at, total.minutes);
    *at++ = ',';
    at = putCentsAt(at, total.cents);
    return putTextAt(at, "\r\n");
}

}  // namespace

void putReportCsv(TextOutput& out, const LogReport& report) {
    putText(out, "period,from,to,entries,minutes,time,cost\r\n");
    for (const PeriodTotal& period : report.periods) {
        char* at = room(out, lineRoom);
        at = putTextAt(at, periodName(report, period.period));
        *at++ = ',';
        at = putDateAt(at, period.period);
        *at++ = ',';
        at = putDateAt(at, periodEnd(report, period.period));
        *at++ = ',';
        advance(out, putCsvFigures(at, period));
    }
    advance(out, putCsvFigures(putTextAt(room(out, lineRoom), "total,,,"), report.total));
}

void putReportJson(TextOutput& out, const LogReport& report) {
    putText(out, "{\n  \"by\": \"");
    putText(out, byName(report.by));
    putText(out, "\",\n  \"periods\": [");
    bool first = true;
    for (const PeriodTotal& period : report.periods) {
        char* at = putTextAt(room(out, lineRoom),
                             first ? "\n    {\"period\": \"" : ",\n    {\"period\": \"");
        at = putTextAt(at, periodName(report, period.period));
        at = putTextAt(at, "\", \"from\": \"");
        at = putDateAt(at, period.period);
        at = putTextAt(at, "\", \"to\": \"");
        at = putDateAt(at, periodEnd(report, period.period));
        at = putTextAt(at, "\", \"entries\": ");
        at = putIntegerAt(at, period.entries);
        at = putTextAt(at, ", \"minutes\": ");
        at = putIntegerAt(at, period.minutes);
        at = putTextAt(at, ", \"time\": \"");
        at = putHoursAndMinutesAt(at, period.minutes);
        at = putTextAt(at, "\", \"cost\": ");
        at = putCentsAt(at, period.cents);
        advance(out, putTextAt(at, "}"));
        first = false;
    }
    putText(out, first ? "],\n" : "\n  ],\n");
    char* at = putTextAt(room(out, lineRoom), "  \"total\": {\"entries\": ");
    at = putIntegerAt(at, report.total.entries);
    at = putTextAt(at, ", \"minutes\": ");
    at = putIntegerAt(at, report.total.minutes);
    at = putTextAt(at, ", \"time\": \"");
    at = putHoursAndMinutesAt(at, report.total.minutes);
    at = putTextAt(at, "\", \"cost\": ");
    at = putCentsAt(at, report.total.cents);
    advance(out, putTextAt(at, "}\n}\n"));
}

void putReportTotal(TextOutput& out, const LogReport& report) {
    advance(out, putTextAt(putCentsAt(room(out, 32), report.total.cents), "\n"));
}

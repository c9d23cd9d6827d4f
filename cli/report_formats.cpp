#include "cli/report_formats.h"

#include <iterator>
#include <string_view>

#include "cli/export_text.h"

namespace {

const char* byName(ReportPeriod by) {
    switch (by) {
        case ReportPeriod::year: return "year";
        case ReportPeriod::day: return "day";
        default: return "month";
    }
}

char* putDateAt(char* at, const CalendarDate& date) {
    return putDate(at, date.year, date.month, date.day, '-');
}

// The report's columns, its CSV header and its JSON keys, in order; the
// total's object has the figures alone.
constexpr std::string_view columns[] = {"period",  "from", "to",  "entries",
                                        "minutes", "time", "cost"};
enum Column : std::size_t { periodKey, fromKey, toKey, entriesKey, minutesKey, timeKey, costKey };
static_assert(std::size(columns) == costKey + 1);

// "KEY": , after a comma and a blank unless first in its object.
char* putKeyAt(char* at, Column column, bool first) {
    if (!first) at = putTextAt(at, ", ");
    *at++ = '"';
    at = putTextAt(at, columns[column]);
    return putTextAt(at, "\": ");
}

// "KEY": "TEXT", a text that needs no escape.
char* putTextFieldAt(char* at, Column column, bool first, std::string_view text) {
    at = putKeyAt(at, column, first);
    *at++ = '"';
    at = putTextAt(at, text);
    *at++ = '"';
    return at;
}

char* putDateFieldAt(char* at, Column column, const CalendarDate& date) {
    at = putKeyAt(at, column, false);
    *at++ = '"';
    at = putDateAt(at, date);
    *at++ = '"';
    return at;
}

// The figures of a period or of the total as JSON, first when no key comes
// before them in their object.
char* putJsonFigures(char* at, const PeriodTotal& total, bool first) {
    at = putKeyAt(at, entriesKey, first);
    at = putIntegerAt(at, total.entries);
    at = putKeyAt(at, minutesKey, false);
    at = putIntegerAt(at, total.minutes);
    at = putKeyAt(at, timeKey, false);
    *at++ = '"';
    at = putHoursAndMinutesAt(at, total.minutes);
    *at++ = '"';
    at = putKeyAt(at, costKey, false);
    return putCentsAt(at, total.cents);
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
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        if (i > 0) putChar(out, ',');
        putText(out, columns[i]);
    }
    putText(out, "\r\n");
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
        char* at = putTextAt(room(out, lineRoom), first ? "\n    {" : ",\n    {");
        at = putTextFieldAt(at, periodKey, true, periodName(report, period.period));
        at = putDateFieldAt(at, fromKey, period.period);
        at = putDateFieldAt(at, toKey, periodEnd(report, period.period));
        at = putJsonFigures(at, period, false);
        advance(out, putTextAt(at, "}"));
        first = false;
    }
    putText(out, first ? "],\n" : "\n  ],\n");
    char* at = putTextAt(room(out, lineRoom), "  \"total\": {");
    at = putJsonFigures(at, report.total, true);
    advance(out, putTextAt(at, "}\n}\n"));
}

void putReportTotal(TextOutput& out, const LogReport& report) {
    advance(out, putTextAt(putCentsAt(room(out, 32), report.total.cents), "\n"));
}

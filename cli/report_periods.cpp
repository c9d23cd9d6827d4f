/*
 * Groups log entries into years, months or days and keeps a count, minutes and cents for each,
 * beside a grand total. Each period is identified by its first day, and the list stays sorted by
 * that day without duplicates, which the binary searches rely on. Entries come in singly, or as
 * reports of parts of a log that are merged. The text helpers then turn a period's first day into
 * its name and its last day.
 */
#include "cli/report_periods.h"

#include <algorithm>

#include "cli/text_output.h"
#include "store/billing_month.h"

namespace {

CalendarDate periodOf(const LogReport& report, int year, int month, int day) {
    switch (report.by) {
        case ReportPeriod::year: return {year, 1, 1};
        case ReportPeriod::month: {
            if (report.monthStarts == 0) return {year, month, 1};
            // The key packs the first day as decimal digits: with months from the 31st, 2028-02-28
            // gives 20280131, split into 2028, 1 and 31.
            const int first = billingMonthKey(year, month, day, report.monthStarts);
            return {first / 10000, first / 100 % 100, first % 100};
        }
        default: return {year, month, day};
    }
}

// Whether the date falls in period, one of the kind of report's: only the
// fields that a calendar period has are compared.
bool inPeriod(const LogReport& report, const CalendarDate& period, int year, int month, int day) {
    // A billing month can span two calendar months, so comparing year and month fields would not
    // do; its first day is worked out instead.
    if (report.by == ReportPeriod::month && report.monthStarts != 0)
        return periodOf(report, year, month, day) == period;
    if (period.year != year) return false;
    if (report.by == ReportPeriod::year) return true;
    return period.month == month && (report.by == ReportPeriod::month || period.day == day);
}

void add(PeriodTotal& total, std::int64_t minutes, std::int64_t cents) {
    ++total.entries;
    total.minutes += minutes;
    total.cents += cents;
}

}  // namespace

PeriodTotal& addToReport(LogReport& report, int year, int month, int day, std::int64_t minutes,
                         std::int64_t cents) {
    add(report.total, minutes, cents);
    // The log is in date order, so an entry almost always falls in the last
    // period or opens a new one after it.
    std::vector<PeriodTotal>& periods = report.periods;
    if (!periods.empty() && inPeriod(report, periods.back().period, year, month, day)) {
        add(periods.back(), minutes, cents);
        return periods.back();
    }
    const CalendarDate period = periodOf(report, year, month, day);
    auto at = periods.end();
    // An entry later than the last period skips the search and is appended; 2025-12 arriving after
    // 2026-12 is searched for and inserted before it.
    if (!periods.empty() && periods.back().period > period)
        at = std::lower_bound(
            periods.begin(), periods.end(), period,
            [](const PeriodTotal& p, const CalendarDate& key) { return p.period < key; });
    if (at == periods.end() || at->period != period)
        at = periods.insert(at, PeriodTotal{period, 0, 0, 0});
    add(*at, minutes, cents);
    // The reference points into the vector, so a later call that inserts a period can invalidate
    // it.
    return *at;
}

// Both reports must have the same by and monthStarts, which is not checked: otherwise periods of
// different kinds would mix in one list.
void addReport(LogReport& report, const LogReport& part) {
    for (const PeriodTotal& period : part.periods) {
        std::vector<PeriodTotal>& periods = report.periods;
        auto at = std::lower_bound(
            periods.begin(), periods.end(), period.period,
            [](const PeriodTotal& p, const CalendarDate& key) { return p.period < key; });
        if (at == periods.end() || at->period != period.period)
            at = periods.insert(at, PeriodTotal{period.period, 0, 0, 0});
        at->entries += period.entries;
        at->minutes += period.minutes;
        at->cents += period.cents;
    }
    report.total.entries += part.total.entries;
    report.total.minutes += part.total.minutes;
    report.total.cents += part.total.cents;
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

std::string periodName(const LogReport& report, const CalendarDate& period) {
    // A billing month needs its day in the name, as 2028-02-29, because year and month alone would
    // read as a calendar month.
    if (report.by == ReportPeriod::month && report.monthStarts != 0)
        return periodText(ReportPeriod::day, period);
    return periodText(report.by, period);
}

CalendarDate periodEnd(const LogReport& report, const CalendarDate& period) {
    switch (report.by) {
        case ReportPeriod::year: return {period.year, 12, 31};
        case ReportPeriod::month:
            // The period's first day lies in its own billing month, so looking it up gives that
            // month's end: 2028-02-29 with months from the 31st ends on 2028-03-30.
            return billingMonthOf(period, report.monthStarts != 0 ? report.monthStarts
                                                                  : calendarMonthStart)
                .last;
        default: return period;
    }
}

#include "cli/report_periods.h"

#include <algorithm>

#include "cli/text_output.h"
#include "store/billing_month.h"

namespace {

DateNumber periodOf(const LogReport& report, int year, int month, int day) {
    switch (report.by) {
        case ReportPeriod::year: return dateNumber(year, 0, 0);
        case ReportPeriod::month:
            if (report.monthStarts != 0)
                return billingMonthKey(year, month, day, report.monthStarts);
            return dateNumber(year, month, 0);
        default: return dateNumber(year, month, day);
    }
}

void add(PeriodTotal& total, std::int64_t minutes, std::int64_t cents) {
    ++total.entries;
    total.minutes += minutes;
    total.cents += cents;
}

}  // namespace

void addToReport(LogReport& report, int year, int month, int day, std::int64_t minutes,
                 std::int64_t cents) {
    DateNumber period = periodOf(report, year, month, day);
    add(report.total, minutes, cents);
    // The log is in date order, so an entry almost always falls in the last
    // period or opens a new one after it.
    std::vector<PeriodTotal>& periods = report.periods;
    if (!periods.empty() && periods.back().period == period)
        return add(periods.back(), minutes, cents);
    auto at = periods.end();
    if (!periods.empty() && periods.back().period > period)
        at = std::lower_bound(periods.begin(), periods.end(), period,
                              [](const PeriodTotal& p, DateNumber key) { return p.period < key; });
    if (at == periods.end() || at->period != period)
        at = periods.insert(at, PeriodTotal{period, 0, 0, 0});
    add(*at, minutes, cents);
}

void addReport(LogReport& report, const LogReport& part) {
    for (const PeriodTotal& period : part.periods) {
        std::vector<PeriodTotal>& periods = report.periods;
        auto at =
            std::lower_bound(periods.begin(), periods.end(), period.period,
                             [](const PeriodTotal& p, DateNumber key) { return p.period < key; });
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

std::string periodText(ReportPeriod by, DateNumber period) {
    char text[16];
    char* at = putZeroPaddedAt(text, static_cast<unsigned>(period / 10000), 4);
    if (by != ReportPeriod::year) {
        *at++ = '-';
        at = putZeroPaddedAt(at, static_cast<unsigned>(period / 100 % 100), 2);
    }
    if (by == ReportPeriod::day || period % 100 != 0) {
        *at++ = '-';
        at = putZeroPaddedAt(at, static_cast<unsigned>(period % 100), 2);
    }
    return std::string(text, at);
}

CalendarDate periodStart(DateNumber period) {
    const int year = period / 10000;
    const int month = period / 100 % 100;
    const int day = period % 100;
    return {year, month == 0 ? 1 : month, day == 0 ? 1 : day};
}

CalendarDate periodEnd(const LogReport& report, DateNumber period) {
    const CalendarDate start = periodStart(period);
    switch (report.by) {
        case ReportPeriod::year: return {start.year, 12, 31};
        case ReportPeriod::month: {
            const int starts = report.monthStarts != 0 ? report.monthStarts : calendarMonthStart;
            return billingMonthOf(start, starts).last;
        }
        default: return start;
    }
}

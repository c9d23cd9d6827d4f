#include "store/allowance.h"

#include <cmath>
#include <string>
#include <vector>

#include "store/charges.h"
#include "store/data_files.h"
#include "store/file_names.h"
#include "store/log_entries.h"
#include "store/log_file.h"
#include "store/log_scan.h"
#include "store/parallel.h"
#include "store/session_file.h"
#include "store/text_file.h"

namespace {

// a / b rounded down, for b above 0.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

// a / b to the nearest, halves away from zero, for b above 0.
std::int64_t roundDivide(std::int64_t a, std::int64_t b) {
    return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
}

// The cost in cents of one entry of minutes at rate, as entryCharge prices
// it: the whole hours and the minutes beyond, each times the rate.
Real minutesCents(std::int64_t minutes, Real rate) {
    const Real hoursPart = static_cast<Real>(minutes / 60) * rate;
    const Real minutesPart = (static_cast<Real>(minutes % 60) / Real{60}) * rate;
    return std::round((hoursPart + minutesPart) * 100);
}

// The month's entries read over several cores, each part's cents kept on
// its own.
struct SpendScan {
    LogView view;
    CalendarDate first;  // the month's first and last day
    CalendarDate last;
    WantedMonths months;  // the calendar months its days fall in
    std::vector<std::int64_t> cents;
};

void sumSpendPart(SpendScan& scan, std::size_t index) {
    LogPart& part = scan.view.parts[index];
    std::int64_t sum = 0;  // the thread's own, apart from its neighbours'
    LogEntry entry;
    int month = 0;
    std::int32_t cents = 0;
    CentsMemo memo;  // the thread's own
    for (;;) {
        // The lines that name another month are passed by their line ends,
        // unread, as the status bar's month total passes them: they cannot
        // change what this month has cost, and a script that asks every few
        // minutes should not stop at a slip in a year-old line, which report,
        // export and the main screen still name. The lines of the month's
        // names (of any year), and those that name no month, are read and
        // checked, and a damaged one ends the check with 106.
        passLinesOfOtherMonths(part, scan.months);
        if (!readDatedPartEntryHere(part, entry, month)) break;
        const CalendarDate date{entry.year, month, entry.day};
        if (date < scan.first || date > scan.last) continue;
        if (!memoCentsInRange(memo, entry, cents)) {
            failPart(part, 207, "roundToInteger");
            break;
        }
        sum += cents;
    }
    scan.cents[index] = sum;
}

// The calendar months that the days of month fall in.
WantedMonths calendarMonthsOf(const BillingMonth& month) {
    WantedMonths months;
    for (CalendarDate at{month.first.year, month.first.month, 1}; !(month.last < at);) {
        months.months |= 1u << at.month;
        at = at.month == 12 ? CalendarDate{at.year + 1, 1, 1}
                            : CalendarDate{at.year, at.month + 1, 1};
    }
    return months;
}

}  // namespace

std::int64_t minutesBought(std::int64_t cents, Real rate) {
    if (cents <= 0) return 0;
    if (!(rate > 0)) return mostMinutes;
    // A first guess from the rate alone, then the entry's own rounding.
    const Real guess = std::floor(static_cast<Real>(cents) / (rate * 100) * 60);
    std::int64_t minutes =
        guess < static_cast<Real>(mostMinutes) ? static_cast<std::int64_t>(guess) : mostMinutes;
    while (minutes > 0 && minutesCents(minutes, rate) > static_cast<Real>(cents)) --minutes;
    while (minutes < mostMinutes && minutesCents(minutes + 1, rate) <= static_cast<Real>(cents))
        ++minutes;
    return minutes;
}

AllowanceFigures allowanceFigures(const Allowance& allowance, const BillingMonth& month,
                                  std::int64_t today, std::int64_t spentCents, Real rate) {
    AllowanceFigures figures;
    figures.month = month;
    figures.limitCents = allowance.limitCents;
    figures.spentCents = spentCents;
    figures.daysGone = today - month.firstDay + 1;
    if (figures.daysGone < 1) figures.daysGone = 1;
    if (figures.daysGone > daysOf(month)) figures.daysGone = daysOf(month);
    figures.courseCents = roundDivide(spentCents * daysOf(month), figures.daysGone);
    figures.percent = static_cast<int>(floorDivide(spentCents * 100, allowance.limitCents));
    figures.remainingCents =
        spentCents < allowance.limitCents ? allowance.limitCents - spentCents : 0;
    figures.remainingMinutes = minutesBought(figures.remainingCents, rate);
    // Compared in whole cents: 80% of $40.00 is reached at $32.00, not $31.99.
    if (spentCents >= allowance.limitCents)
        figures.state = AllowanceState::reached;
    else if (spentCents * 100 >= allowance.limitCents * allowance.warnPercent)
        figures.state = AllowanceState::warning;
    return figures;
}

std::int64_t billingMonthSpend(const BillingMonth& month, const RateSettings& settings) {
    TextFile log;
    if (!openIfPresent(log, logPath(settings))) return 0;
    SpendScan scan;
    shareOneArena();
    openLogView(scan.view, log);
    closeFile(log);
    scan.first = month.first;
    scan.last = month.last;
    scan.months = calendarMonthsOf(month);
    scan.cents.assign(scan.view.parts.size(), 0);
    forEachPart(scan.view.parts.size(), scan.view.threads,
                [&](std::size_t index) { sumSpendPart(scan, index); });
    // The first bad line in log order is the one named, as in the report.
    const std::size_t counted = partsReadWhole(scan.view);
    std::int64_t spent = 0;
    for (std::size_t i = 0; i < counted; ++i) spent += scan.cents[i];
    closeLogView(scan.view);
    return spent;
}

std::int64_t sessionSpend(const std::vector<RunningSession>& sessions, const BillingMonth& month,
                          const RateSettings& settings) {
    std::int64_t cents = 0;
    for (const RunningSession& session : sessions) {
        if (session.stale) continue;
        for (const LogEntry& entry :
             sessionEntries(session.line.start, session.minutes, settings)) {
            const CalendarDate date{entry.year, monthNumber(entry.monthName), entry.day};
            if (date >= month.first && date <= month.last) cents += entryCents(entry);
        }
    }
    return cents;
}

namespace {

// The figures at now, with the sessions given, or else read from MARLEK.ON
// after the log.
AllowanceFigures figuresAt(const Allowance& allowance, std::int64_t now,
                           const std::vector<RunningSession>* sessions,
                           const RateSettings& settings) {
    const ClockStamp stamp = localStamp(now);
    const CalendarDate today{stamp.year, monthNumber(stamp.monthName), stamp.day};
    const BillingMonth month = billingMonthOf(today, allowance.monthStarts);
    std::int64_t spent = billingMonthSpend(month, settings);
    if (sessions != nullptr) {
        spent += sessionSpend(*sessions, month, settings);
    } else {
        int cutShort = 0;
        spent += sessionSpend(readRunningSessions(settings, now, cutShort), month, settings);
    }
    return allowanceFigures(allowance, month, calendarDay(today.year, today.month, today.day),
                            spent, settings.hourlyRate + settings.surchargeRate);
}

}  // namespace

AllowanceFigures allowanceAt(const Allowance& allowance, std::int64_t now,
                             const std::vector<RunningSession>& sessions,
                             const RateSettings& settings) {
    return figuresAt(allowance, now, &sessions, settings);
}

AllowanceFigures checkAllowance(const Allowance& allowance, std::int64_t now,
                                const RateSettings& settings) {
    return figuresAt(allowance, now, nullptr, settings);
}

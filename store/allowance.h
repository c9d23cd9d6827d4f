#pragma once
// An allowance: what the billing month may cost, against what it has cost so
// far. The spend is the sum of the month's entries' costs, each in whole
// cents as the report adds them, and what the sessions open now would add;
// the course carries the spend so far at the pace of the days gone to the
// month's end; what is left is told in money and in the time on line it buys
// at the rates of MARLEK.CFG.

#include <cstdint>
#include <vector>

#include "store/billing_month.h"
#include "store/config_file.h"
#include "store/real.h"
#include "store/sessions.h"

struct Allowance {
    std::int64_t limitCents = 0;  // above 0
    int warnPercent = 80;         // of the limit, 1 to 100
    int monthStarts = calendarMonthStart;
};

enum class AllowanceState { below, warning, reached };

struct AllowanceFigures {
    BillingMonth month;         // the one that holds today
    std::int64_t daysGone = 0;  // of the month, today's included
    std::int64_t spentCents = 0;
    std::int64_t limitCents = 0;
    int percent = 0;  // of the limit spent, rounded down
    // The spend over the days gone times the month's days, to the cent (an
    // estimate: the pace so far, kept up).
    std::int64_t courseCents = 0;
    std::int64_t remainingCents = 0;    // the limit less the spend, 0 once spent
    std::int64_t remainingMinutes = 0;  // on line, as many as that buys
    AllowanceState state = AllowanceState::below;
};

// The most minutes of one entry the cents buy at the rate (hourly plus
// surcharge), each entry priced as recording prices it and rounded to the
// cent: 0 for none. Rates of nothing or less buy without end; the count
// stops at mostMinutes, so that its seconds stay a 32-bit number.
inline constexpr std::int64_t mostMinutes = 2147483647 / 60;
std::int64_t minutesBought(std::int64_t cents, Real rate);

// The figures for spentCents in month, on day today (a calendarDay in it),
// at the rate of an hour on line.
AllowanceFigures allowanceFigures(const Allowance& allowance, const BillingMonth& month,
                                  std::int64_t today, std::int64_t spentCents, Real rate);

// The cost of the entries stamped in month, in whole cents, read from the log
// of the data directory of settings over several cores: 0 without a log. Only
// the lines of the calendar months the billing month touches (of any year) and
// those that name no month are read; the lines of other months are passed by
// their line ends (passLinesOfOtherMonths), as the status bar's month total
// passes them, so a damaged one is not caught here: report, export and the
// main screen catch it. A line read that cannot be read or dated ends the
// program with 106 and the message that `marlek report` gives for it.
std::int64_t billingMonthSpend(const BillingMonth& month, const RateSettings& settings);

// What the open sessions would add to month, were they stopped now: the cost
// of their entries stamped in it (a session of an earlier boot runs up no
// time), in whole cents.
std::int64_t sessionSpend(const std::vector<RunningSession>& sessions, const BillingMonth& month,
                          const RateSettings& settings);

// The allowance at now (seconds since 1970): the billing month of its local
// date, the spend of the log in it and the running cost of the sessions
// open, at the rates of settings.
AllowanceFigures allowanceAt(const Allowance& allowance, std::int64_t now,
                             const std::vector<RunningSession>& sessions,
                             const RateSettings& settings);
// The same with the sessions read from MARLEK.ON.
AllowanceFigures checkAllowance(const Allowance& allowance, std::int64_t now,
                                const RateSettings& settings);

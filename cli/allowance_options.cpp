/*
 * Turns the typed allowance options into the Allowance to be checked, and renders the figures of
 * that check as a line of text or as JSON fields. A refused value goes to usageProblem, so the
 * scan of the arguments carries on and the caller learns of it from parseOutcome. Amounts are
 * whole cents here and take their dollar form only as they are written out.
 */
#include "cli/allowance_options.h"

namespace {

// The sign goes before the dollar sign, so centsText is handed the amount without it: -250 gives
// "-$" and the text of 250.
std::string dollars(std::int64_t cents) {
    return (cents < 0 ? "-$" : "$") + centsText(cents < 0 ? -cents : cents);
}

char* putDateAt(char* at, const CalendarDate& date) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(date.year), 4);
    *at++ = '-';
    at = putZeroPaddedAt(at, static_cast<unsigned>(date.month), 2);
    *at++ = '-';
    return putZeroPaddedAt(at, static_cast<unsigned>(date.day), 2);
}

const char* stateName(AllowanceState state) {
    switch (state) {
        case AllowanceState::reached: return "reached";
        case AllowanceState::warning: return "warning";
        default: return "below";
    }
}

}  // namespace

// Reads getopt's global optarg, so it has to run before the next nextOption call. True means the
// code belongs here, even when its value was refused.
bool takeAllowanceOption(Arguments& args, int code, AllowanceOptions& options) {
    const std::string_view value = optarg != nullptr ? optarg : "";
    if (code == 'l') {
        if (!parseAmount(value, options.limitCents))
            usageProblem(args, "--limit: not an amount: " + quoted(value) +
                                   " (dollars above 0, such as 40 or 39.50)");
    } else if (code == 'w') {
        options.warnGiven = true;
        // Three digits let 100 through. A number out of range, such as 101, stays in warnPercent;
        // the usage error is what marks it refused.
        if (!digitsValue(value, options.warnPercent, 3) || options.warnPercent < 1 ||
            options.warnPercent > 100)
            usageProblem(args, "--warn: not a percentage: " + quoted(value) + " (1 to 100)");
    } else if (code == 'm') {
        takeMonthStart(args, optarg, options.monthStarts);
    } else {
        return false;
    }
    return true;
}

Allowance allowanceOf(const AllowanceOptions& options) {
    Allowance allowance;
    allowance.limitCents = options.limitCents;
    allowance.warnPercent = options.warnPercent;
    // 0 stands for no --month-starts and leaves the Allowance's own default in place.
    if (options.monthStarts != 0) allowance.monthStarts = options.monthStarts;
    return allowance;
}

std::string allowanceText(const AllowanceFigures& figures) {
    return dollars(figures.spentCents) + " of " + dollars(figures.limitCents) + " (" +
           std::to_string(figures.percent) + "%)";
}

std::string allowanceLine(const AllowanceFigures& figures) {
    char date[16];
    // Built from a pointer range, since putDateAt writes no terminating null.
    const std::string last(date, putDateAt(date, figures.month.last));
    return allowanceText(figures) + ", on course for " + dollars(figures.courseCents) + " by " +
           last + " (estimate)";
}

void putAllowanceJson(TextOutput& out, const AllowanceFigures& figures) {
    // This one reservation has to cover the whole fragment, as the calls below only pass a pointer
    // along; a field added here must fit in the 320 too.
    char* at = putTextAt(room(out, 320), ",\"percentage\":");
    at = putIntegerAt(at, figures.percent);
    at = putTextAt(at, ",\"allowance\":{\"spent\":");
    at = putCentsAt(at, figures.spentCents);
    at = putTextAt(at, ",\"limit\":");
    at = putCentsAt(at, figures.limitCents);
    at = putTextAt(at, ",\"remaining\":");
    at = putCentsAt(at, figures.remainingCents);
    at = putTextAt(at, ",\"course\":");
    at = putCentsAt(at, figures.courseCents);
    at = putTextAt(at, ",\"from\":\"");
    at = putDateAt(at, figures.month.first);
    at = putTextAt(at, "\",\"to\":\"");
    at = putDateAt(at, figures.month.last);
    at = putTextAt(at, "\",\"state\":\"");
    at = putTextAt(at, stateName(figures.state));
    advance(out, putTextAt(at, "\"}"));
}

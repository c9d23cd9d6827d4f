#include "cli/check_command.h"

#include "cli/entry_reader.h"
#include "cli/text_output.h"
#include "store/allowance.h"
#include "store/charges.h"
#include "store/clock.h"

namespace {

void takeRemaining(Arguments& args, std::string_view value, Remaining& remaining) {
    if (value == "seconds")
        remaining = Remaining::seconds;
    else if (value == "minutes")
        remaining = Remaining::minutes;
    else if (value == "amount")
        remaining = Remaining::amount;
    else
        usageProblem(
            args, "--remaining: not a choice: " + quoted(value) + " (seconds, minutes or amount)");
}

char* putDollarsAt(char* at, std::int64_t cents) {
    if (cents < 0) {
        *at++ = '-';
        cents = -cents;
    }
    *at++ = '$';
    return putCentsAt(at, cents);
}

char* putDateAt(char* at, const CalendarDate& date) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(date.year), 4);
    *at++ = '-';
    at = putZeroPaddedAt(at, static_cast<unsigned>(date.month), 2);
    *at++ = '-';
    return putZeroPaddedAt(at, static_cast<unsigned>(date.day), 2);
}

// "$31.20 of $40.00 (78%), on course for $44.10 by 2027-01-13 (estimate)".
void putAllowanceLine(TextOutput& out, const AllowanceFigures& figures) {
    char* at = putDollarsAt(room(out, 160), figures.spentCents);
    at = putTextAt(at, " of ");
    at = putDollarsAt(at, figures.limitCents);
    at = putTextAt(at, " (");
    at = putIntegerAt(at, figures.percent);
    at = putTextAt(at, "%), on course for ");
    at = putDollarsAt(at, figures.courseCents);
    at = putTextAt(at, " by ");
    at = putDateAt(at, figures.month.last);
    advance(out, putTextAt(at, " (estimate)\n"));
}

}  // namespace

Parsed parseCheck(Arguments& args, CheckOptions& options) {
    static const option longOptions[] = {{"limit", required_argument, nullptr, 'l'},
                                         {"warn", required_argument, nullptr, 'w'},
                                         {"month-starts", required_argument, nullptr, 'm'},
                                         {"remaining", required_argument, nullptr, 'r'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        const std::string_view value = optarg;
        if (code == 'l') {
            if (!parseAmount(value, options.limitCents))
                usageProblem(args, "--limit: not an amount: " + quoted(value) +
                                       " (dollars above 0, such as 40 or 39.50)");
        } else if (code == 'w') {
            if (!digitsValue(value, options.warnPercent, 3) || options.warnPercent < 1 ||
                options.warnPercent > 100)
                usageProblem(args, "--warn: not a percentage: " + quoted(value) + " (1 to 100)");
        } else if (code == 'm') {
            takeMonthStart(args, optarg, options.monthStarts);
        } else if (code == 'r') {
            takeRemaining(args, value, options.remaining);
        }
    }
    if (const std::vector<std::string_view> operands = operandsOf(args); !operands.empty())
        usageProblem(args, "unexpected argument " + quoted(operands[0]));
    if (options.limitCents == 0) usageProblem(args, "needs --limit AMOUNT");
    return parseOutcome(args);
}

int runCheck(const CheckOptions& line) {
    ClockStamp now;
    captureClock(now);
    const CalendarDate today{now.year, monthNumber(now.monthName), now.day};
    Allowance allowance;
    allowance.limitCents = line.limitCents;
    allowance.warnPercent = line.warnPercent;
    if (line.monthStarts != 0) allowance.monthStarts = line.monthStarts;
    const AllowanceFigures figures = checkAllowance(allowance, today, subcommandRates());

    TextOutput out;
    switch (line.remaining) {
        case Remaining::none: putAllowanceLine(out, figures); break;
        case Remaining::seconds:
            putInteger(out, figures.remainingMinutes * 60);
            putChar(out, '\n');
            break;
        case Remaining::minutes:
            putInteger(out, figures.remainingMinutes);
            putChar(out, '\n');
            break;
        case Remaining::amount:
            advance(out, putTextAt(putCentsAt(room(out, 32), figures.remainingCents), "\n"));
            break;
    }
    flushOutput(out);
    switch (figures.state) {
        case AllowanceState::reached: return allowanceReachedStatus;
        case AllowanceState::warning: return allowanceWarningStatus;
        default: return 0;
    }
}

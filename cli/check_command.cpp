/*
 * Reads check's options, then weighs the current month's spend against the limit and answers
 * twice, in the printed text and in the exit status. parseCheck makes sure a limit was given, so
 * runCheck is meant to follow only when it returns Parsed::run.
 */
#include "cli/check_command.h"

#include <ctime>

#include "cli/entry_reader.h"
#include "cli/text_output.h"
#include "store/allowance.h"

namespace {

// Remaining::none has no row, so it cannot be typed; it means that --remaining was not given.
constexpr Choice<Remaining> remainingChoices[] = {{"seconds", Remaining::seconds},
                                                  {"minutes", Remaining::minutes},
                                                  {"amount", Remaining::amount}};

}  // namespace

Parsed parseCheck(Arguments& args, CheckOptions& options) {
    static const option longOptions[] = {{"limit", required_argument, nullptr, 'l'},
                                         {"warn", required_argument, nullptr, 'w'},
                                         {"month-starts", required_argument, nullptr, 'm'},
                                         {"remaining", required_argument, nullptr, 'r'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        // Returns false for 'r', which is then handled below; 'h' never gets this far, as
        // nextOption keeps it.
        if (takeAllowanceOption(args, code, options.allowance)) continue;
        if (code == 'r')
            takeChoice(args, "--remaining", "choice", optarg, remainingChoices, options.remaining);
    }
    if (const std::vector<std::string_view> operands = operandsOf(args); !operands.empty())
        usageProblem(args, "unexpected argument " + quoted(operands[0]));
    // parseAmount accepts only amounts above 0, so 0 here means none was taken. After "--limit 0"
    // the earlier message stands, because usageProblem keeps the first.
    if (options.allowance.limitCents == 0) usageProblem(args, "needs --limit AMOUNT");
    return parseOutcome(args);
}

int runCheck(const CheckOptions& line) {
    const AllowanceFigures figures =
        checkAllowance(allowanceOf(line.allowance), static_cast<std::int64_t>(std::time(nullptr)),
                       subcommandRates());

    TextOutput out;
    switch (line.remaining) {
        case Remaining::none:
            putText(out, allowanceLine(figures));
            putChar(out, '\n');
            break;
        case Remaining::seconds:
            // Seconds are whole minutes times 60, so 90 minutes print as 5400.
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
    // The status depends on the state alone, so a script using --remaining can test it as well.
    switch (figures.state) {
        case AllowanceState::reached: return allowanceReachedStatus;
        case AllowanceState::warning: return allowanceWarningStatus;
        default: return 0;
    }
}

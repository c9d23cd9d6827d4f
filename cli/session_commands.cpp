/*
 * Turns the arguments of the session subcommands into options, has the store open, close or read
 * sessions, and words the outcome. A parse function goes through all its checks and leaves the
 * verdict to parseOutcome. The matching run function reads the rates and the clock, calls the
 * store, tells the notes on standard error, and then either returns through refusal or writes its
 * result on standard output. For a status, one StatusText is built from the state read, extended
 * by the allowance if a limit was given, and printed as a line or inside a JSON object. The
 * functions after the unnamed namespace also serve 'marlek run'.
 */
#include "cli/session_commands.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "cli/add_command.h"
#include "cli/entry_reader.h"
#include "cli/json_format.h"
#include "cli/text_output.h"
#include "store/session_file.h"

namespace {

// The name alone would not do: sessions of one name can be open from different boots, so the start
// and the boot must match too.
bool sameSession(const SessionLine& a, const SessionLine& b) {
    return a.id == b.id && a.start == b.start && a.boot == b.boot;
}

// "ppp0 " before a session's figures, nothing for the unnamed one.
std::string namePrefix(const SessionLine& session) {
    return session.id.empty() ? std::string() : session.id + " ";
}

// The command to type, in single quotes. The blank after the name belongs to the --id part, so the
// unnamed session gets 'marlek stop --at ...' with single blanks throughout.
std::string atOption(const SessionLine& session) {
    return "'marlek stop " + (session.id.empty() ? std::string() : "--id " + session.id + " ") +
           "--at \"YYYY-MM-DD HH:MM\"'";
}

std::string money(std::int64_t cents) { return "$" + centsText(cents); }

// The one line of a status bar, and its tooltip's lines.
struct StatusText {
    // Neither string ends with a newline: the caller adds one after the text, and JSON holds both
    // as they are.
    std::string text;
    std::string tooltip;
    // Points at a string literal, so it is replaced by assignment and never freed.
    const char* kind = "offline";
};

StatusText statusText(const OnLineState& state) {
    StatusText status;
    std::string online, stale;
    for (const RunningSession& session : state.sessions) {
        const SessionLine& line = session.line;
        const std::string since = sessionStartText(line);
        if (!status.tooltip.empty()) status.tooltip += '\n';
        if (session.stale) {
            // Each stale session repeats its word, while the running ones share a single "on line"
            // at the front. No minutes or cost are shown here, as the end of a session from an
            // earlier boot is not known.
            stale += (stale.empty() ? "stale " : ", stale ") + namePrefix(line) + "since " + since;
            status.tooltip += (line.id.empty() ? "Open" : line.id + ": open") + " since " + since +
                              ", from an earlier boot: " + atOption(line) + " records it";
        } else {
            online += (online.empty() ? "on line " : ", ") + namePrefix(line) +
                      hoursAndMinutesText(session.minutes) + " " + money(session.cents);
            status.tooltip += (line.id.empty() ? "On line" : line.id + ": on line") + " since " +
                              since + ", " + hoursAndMinutesText(session.minutes) + ", " +
                              money(session.cents);
        }
    }
    status.text = online;
    if (!stale.empty()) status.text += (online.empty() ? "" : ", ") + stale;
    // Reached when there is no session at all. The tooltip needs a first line here, since the
    // month below is added with a newline before it.
    if (status.text.empty()) {
        status.text = "off line";
        status.tooltip = "Off line";
    }
    const std::string month = money(state.monthCents);
    status.text += " | month " + month;
    status.tooltip +=
        "\n" + state.today.monthName + " " + std::to_string(state.today.year) + ": " + month;
    // A single stale session decides the class, even beside running ones, because it waits for the
    // user to give its end.
    status.kind = !stale.empty() ? "stale" : !online.empty() ? "online" : "offline";
    return status;
}

void putJsonText(TextOutput& out, std::string_view text) {
    char* at = room(out, text.size() * 6 + 2);
    advance(out, putJsonString(at, text));
}

// A 64-bit number has at most 19 digits, so with a sign and a decimal point the amount takes 21 of
// the 24 bytes.
void putJsonCents(TextOutput& out, std::int64_t cents) {
    advance(out, putCentsAt(room(out, 24), cents));
}

// The allowance after the month on the line, in full in the tooltip; its
// class past the warning or the limit, so that a bar turns colour before the
// money runs out.
void addAllowance(StatusText& status, const AllowanceFigures& figures) {
    // Must follow statusText: it appends to a finished text and tooltip, and its class replaces
    // the one chosen there, stale included. Below the warning the class stays as it was.
    status.text += " | " + allowanceText(figures);
    status.tooltip += "\nAllowance: " + allowanceLine(figures);
    if (figures.state == AllowanceState::reached)
        status.kind = "critical";
    else if (figures.state == AllowanceState::warning)
        status.kind = "warning";
}

// One object on one line, ended by a newline. A null figures means no --limit was given, and the
// object then has no allowance members.
void putStatusJson(TextOutput& out, const OnLineState& state, const StatusText& status,
                   const AllowanceFigures* figures) {
    putText(out, "{\"text\":");
    putJsonText(out, status.text);
    putText(out, ",\"tooltip\":");
    putJsonText(out, status.tooltip);
    putText(out, ",\"class\":\"");
    // Put without escaping, which holds as long as every class is a plain word.
    putText(out, status.kind);
    putText(out, "\",\"sessions\":[");
    bool first = true;
    for (const RunningSession& session : state.sessions) {
        putText(out, first ? "{\"id\":" : ",{\"id\":");
        first = false;
        // The unnamed session is null rather than an empty string, so a reader can tell it from a
        // name.
        if (session.line.id.empty())
            putText(out, "null");
        else
            putJsonText(out, session.line.id);
        putText(out, ",\"start\":");
        putJsonText(out, sessionTimeText(session.line.start, session.line.offset));
        if (session.stale) {
            // The keys are the same as for a running session, with null for the figures that
            // cannot be told, so readers need not test for missing members.
            putText(out, ",\"minutes\":null,\"cost\":null,\"stale\":true}");
            continue;
        }
        putText(out, ",\"minutes\":");
        putInteger(out, session.minutes);
        putText(out, ",\"cost\":");
        putJsonCents(out, session.cents);
        putText(out, ",\"stale\":false}");
    }
    putText(out, "],\"month\":");
    putJsonCents(out, state.monthCents);
    if (figures != nullptr) putAllowanceJson(out, *figures);
    putText(out, "}\n");
}

// --at, which must not be later than now: a session neither opens nor ends
// on a clock not yet reached.
void takeEarlierAt(Arguments& args, ClockStamp& stamp, bool& given) {
    // The stamp is looked at only once it is known to be given. One equal to the present second
    // passes.
    takeAtOption(args, stamp, given);
    if (given && instantOf(stamp) > sessionClock())
        usageProblem(args, "--at: " + quoted(optarg) + " is later than now");
}

// Names the first stray operand only, however many there are.
void noOperands(Arguments& args) {
    const std::vector<std::string_view> operands = operandsOf(args);
    if (!operands.empty()) usageProblem(args, "unexpected argument " + quoted(operands[0]));
}

// Returns the status so that a run function can end with "return refusal(...)". The message goes
// to standard error and leaves standard output empty for scripts.
int refusal(const char* command, const std::string& message) {
    std::fprintf(stderr, "marlek %s: %s\n", command, message.c_str());
    return sessionRefusedStatus;
}

}  // namespace

// Reads optarg, which the next option overwrites, so it must be called right after the scan
// returned 'i'. A bad name leaves id as it was; of several good ones the last counts.
void takeSessionName(Arguments& args, std::string& id) {
    if (goodSessionName(optarg))
        id = optarg;
    else
        usageProblem(args, "--id: not a name: " + quoted(optarg) +
                               " (one word of letters, digits and . _ - + @, up to 64)");
}

std::int64_t sessionClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string sessionSubject(const SessionLine& session) {
    return session.id.empty() ? "the session" : "session " + session.id;
}

// Cuts the time after its minutes, 16 characters in, and puts a blank at index 10, between date
// and time: "2026-11-28 21:15". The time text must therefore be at least 11 characters long.
std::string sessionStartText(const SessionLine& session) {
    std::string text = sessionTimeText(session.start, session.offset).substr(0, 16);
    text[10] = ' ';
    return text;
}

// A null named lets every note through. Only stale sessions are held back for it; finished stops
// are told in any case, since they have changed the log.
void tellSessionNotes(const SessionNotes& notes, const SessionLine* named) {
    for (const SessionLine& line : notes.finished)
        std::fprintf(stderr,
                     "marlek: the stop of %s that was cut short is finished: %s from %s in the "
                     "log\n",
                     sessionSubject(line).c_str(), hoursAndMinutesText(line.closingMinutes).c_str(),
                     sessionStartText(line).c_str());
    for (const SessionLine& line : notes.stale) {
        // The command has its own message for this session, or has just recorded it; a second word
        // telling the user to stop it would mislead.
        if (named != nullptr && sameSession(line, *named)) continue;
        std::fprintf(
            stderr, "marlek: %s has been open since %s, from an earlier boot: %s records it\n",
            sessionSubject(line).c_str(), sessionStartText(line).c_str(), atOption(line).c_str());
    }
}

// 'marlek stop' passes 1; 'marlek run' passes 2, so that the entries do not mix with the output of
// the command it ran. The text is gathered in out, hence the flush before returning.
void printRecorded(const SessionChange& change, int fd) {
    TextOutput out;
    out.fd = fd;
    putRecordedEntries(out, change.recorded, change.monthTotal);
    flushOutput(out);
}

// The letters i and a are just codes for the long names: the short options are "h" alone, so -i is
// not accepted. The empty row ends the table for getopt_long.
Parsed parseStart(Arguments& args, StartOptions& options) {
    static const option longOptions[] = {{"id", required_argument, nullptr, 'i'},
                                         {"at", required_argument, nullptr, 'a'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        if (code == 'i') takeSessionName(args, options.id);
        if (code == 'a') takeEarlierAt(args, options.stamp, options.stampGiven);
    }
    noOperands(args);
    return parseOutcome(args);
}

int runStart(const StartOptions& options) {
    // The stamp has a meaning only when stampGiven is set; otherwise the session opens at the
    // clock's present second.
    const std::int64_t start = options.stampGiven ? instantOf(options.stamp) : sessionClock();
    const RateSettings settings = subcommandRates();
    const SessionChange change = startSession(settings, options.id, start);
    // Told before the refusal is looked at, as the notes concern other sessions and hold whether
    // or not this one opened.
    tellSessionNotes(change.notes, nullptr);
    if (change.refusal == SessionRefusal::alreadyOpen)
        return refusal("start", sessionSubject(change.session) + " is already open, since " +
                                    sessionStartText(change.session));
    TextOutput out;
    putText(out, namePrefix(change.session) + "on line since " + sessionStartText(change.session) +
                     "\n");
    flushOutput(out);
    return 0;
}

// Which end applies is settled after the scan, so --at and --seconds are found to clash in either
// order.
Parsed parseStop(Arguments& args, StopOptions& options) {
    static const option longOptions[] = {{"id", required_argument, nullptr, 'i'},
                                         {"at", required_argument, nullptr, 'a'},
                                         {"seconds", required_argument, nullptr, 's'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    bool atGiven = false, secondsGiven = false;
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        if (code == 'i') takeSessionName(args, options.id);
        if (code == 'a') takeEarlierAt(args, options.stamp, atGiven);
        if (code == 's') {
            // Nine digits at most keep the value at 999999999 or less, which fits a 32-bit int.
            // Zero is accepted.
            if (digitsValue(optarg, options.seconds, 9))
                secondsGiven = true;
            else
                usageProblem(args, "--seconds: not a number of seconds: " + quoted(optarg) +
                                       " (0 to 999999999)");
        }
    }
    noOperands(args);
    if (atGiven && secondsGiven) usageProblem(args, "--at and --seconds: give one of them");
    options.end = atGiven ? SessionEnd::at : secondsGiven ? SessionEnd::seconds : SessionEnd::now;
    return parseOutcome(args);
}

// The clock is read once, and the store gets the wanted end and the present moment in one request.
// Refusals return from the switch, so printRecorded is reached with entries to show.
int runStop(const StopOptions& options) {
    StopRequest request;
    request.id = options.id;
    request.end = options.end;
    request.now = sessionClock();
    // The stamp is filled by --at alone, so it is turned into an instant for that kind of end
    // only.
    if (options.end == SessionEnd::at) request.at = instantOf(options.stamp);
    request.seconds = options.seconds;
    const RateSettings settings = subcommandRates();
    const SessionChange change = stopSession(settings, request);
    tellSessionNotes(change.notes, &change.session);
    const std::string subject = sessionSubject(change.session);
    switch (change.refusal) {
        case SessionRefusal::none: break;
        case SessionRefusal::notOpen:
            return refusal("stop",
                           subject + " is not open (--seconds N records a time all the same)");
        case SessionRefusal::earlierBoot:
            return refusal("stop", subject + " has been open since " +
                                       sessionStartText(change.session) +
                                       ", from an earlier boot: give its end with --at "
                                       "\"YYYY-MM-DD HH:MM\"");
        case SessionRefusal::endBeforeStart: {
            // A throwaway line, made so that sessionStartText can word the --at instant just as it
            // words the start beside it, with the local offset of that instant.
            SessionLine end;
            end.start = request.at;
            end.offset = localOffset(request.at);
            return refusal("stop", subject + " was opened at " + sessionStartText(change.session) +
                                       ", after --at " + sessionStartText(end));
        }
        // Happens when the clock now stands before the recorded start, for example after it was
        // set back. No time can be reckoned from it, hence the advice to give the seconds.
        case SessionRefusal::startsLater:
            return refusal("stop", subject + " was opened at " + sessionStartText(change.session) +
                                       ", later than now: give the time it was on line with "
                                       "--seconds N");
        case SessionRefusal::tooLong:
            return refusal("stop", subject + " was opened at " + sessionStartText(change.session) +
                                       (options.end == SessionEnd::at ? ": to --at" : ": to now") +
                                       " it would be more than " +
                                       std::to_string(longestSessionMinutes) + " minutes");
        case SessionRefusal::alreadyOpen: break;
    }
    printRecorded(change, 1);
    return 0;
}

Parsed parseStatus(Arguments& args, StatusOptions& options) {
    static const option longOptions[] = {{"format", required_argument, nullptr, 'f'},
                                         {"limit", required_argument, nullptr, 'l'},
                                         {"warn", required_argument, nullptr, 'w'},
                                         {"month-starts", required_argument, nullptr, 'm'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    static constexpr Choice<StatusFormat> formats[] = {{"text", StatusFormat::text},
                                                       {"json", StatusFormat::json}};
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        // Takes the codes of --limit, --warn and --month-starts and says whether the code was one
        // of them; the format is tried only for the rest.
        if (takeAllowanceOption(args, code, options.allowance)) continue;
        if (code == 'f') takeChoice(args, "--format", "format", optarg, formats, options.format);
    }
    noOperands(args);
    // Zero cents stands for no limit. Checked after the scan, so that --warn may come before
    // --limit.
    if (options.allowance.limitCents == 0 &&
        (options.allowance.warnGiven || options.allowance.monthStarts != 0))
        usageProblem(args, "--warn and --month-starts are for --limit");
    return parseOutcome(args);
}

// A single reading of the clock serves both the state and the allowance, so their figures for a
// running session agree. The status is 0 even when a session is stale or the limit is reached; the
// class tells that.
int runStatus(const StatusOptions& options) {
    const RateSettings settings = subcommandRates();
    const std::int64_t now = sessionClock();
    const OnLineState state = readOnLineState(settings, now);
    SessionNotes notes;
    // Reading finishes no stop, so only the stale half of the notes is filled; a stop cut short is
    // just counted, and told below.
    for (const RunningSession& session : state.sessions)
        if (session.stale) notes.stale.push_back(session.line);
    tellSessionNotes(notes, nullptr);
    if (state.cutShort > 0)
        std::fprintf(stderr,
                     "marlek: a stop was cut short: the next 'marlek start' or 'marlek stop' "
                     "finishes recording it\n");
    StatusText status = statusText(state);
    const bool limited = options.allowance.limitCents != 0;
    AllowanceFigures figures;
    if (limited) {
        figures = allowanceAt(allowanceOf(options.allowance), now, state.sessions, settings);
        addAllowance(status, figures);
    }
    TextOutput out;
    if (options.format == StatusFormat::json) {
        // The pointer carries the choice: without a limit the figures were never worked out and
        // must not be printed.
        putStatusJson(out, state, status, limited ? &figures : nullptr);
    } else {
        putText(out, status.text);
        putChar(out, '\n');
    }
    flushOutput(out);
    return 0;
}

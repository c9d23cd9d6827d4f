#pragma once
// `marlek start`, `stop` and `status`: a session opened when the link comes
// up and recorded when it goes down (by hand, or from the hooks of pppd and
// NetworkManager), and the line a status bar shows meanwhile.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/allowance_options.h"
#include "cli/arguments.h"
#include "store/clock_stamp.h"
#include "store/sessions.h"

// A refusal that changes nothing: already open, not open, opened in an
// earlier boot.
inline constexpr int sessionRefusedStatus = 1;

struct StartOptions {
    std::string id;  // empty: the unnamed session
    bool stampGiven = false;
    ClockStamp stamp;  // --at
};

inline constexpr std::string_view startUsage =
    "Usage: marlek start [--id NAME] [--at \"YYYY-MM-DD HH:MM\"]\n"
    "Opens a session: time on line from now until 'marlek stop' records it. The\n"
    "open sessions are kept in MARLEK.ON in the data directory.\n"
    "\n"
    "Options:\n"
    "  --id NAME                the session's name, one word such as ppp0 (up to 64\n"
    "                           letters, digits and . _ - + @, a letter or digit\n"
    "                           first); without it, the one unnamed session\n"
    "  --at \"YYYY-MM-DD HH:MM\"  opened then instead of now\n"
    "  -h, --help               show this help and exit\n"
    "\n"
    "A session of that name already open is an error (status 1) that changes\n"
    "nothing.\n";

struct StopOptions {
    std::string id;
    SessionEnd end = SessionEnd::now;
    ClockStamp stamp;  // --at
    int seconds = 0;   // --seconds
};

inline constexpr std::string_view stopUsage =
    "Usage: marlek stop [--id NAME] [--at \"YYYY-MM-DD HH:MM\" | --seconds N]\n"
    "Closes a session and records it in the log as 'add' does, at the rates of\n"
    "MARLEK.CFG: stamped at its start, for its time on line in whole minutes (a\n"
    "started minute counts). A session of 100 hours or more becomes consecutive\n"
    "entries, each under 100 hours and stamped at its own start.\n"
    "\n"
    "Options:\n"
    "  --id NAME                the session's name; without it, the unnamed one\n"
    "  --at \"YYYY-MM-DD HH:MM\"  it ended then, not now: the latest session of that\n"
    "                           name opened by then, even one of an earlier boot\n"
    "  --seconds N              it was on line the last N seconds (pppd's\n"
    "                           CONNECT_TIME), recorded even when none is open\n"
    "  -h, --help               show this help and exit\n"
    "\n"
    "Prints each entry as the log browser shows it, then the total of its month.\n"
    "Stopping what is not open, or without --at a session opened before the\n"
    "machine last started, is an error (status 1) that writes nothing.\n";

enum class StatusFormat { text, json };

struct StatusOptions {
    StatusFormat format = StatusFormat::text;
    AllowanceOptions allowance;  // --limit: none when 0
};

inline constexpr std::string_view statusUsage =
    "Usage: marlek status [--format text|json] [--limit AMOUNT [--warn PERCENT]\n"
    "                     [--month-starts DAY]]\n"
    "Shows each open session with its time on line and its cost so far, as\n"
    "'marlek stop' would record them now, and the total of the month as the\n"
    "main screen counts it, on one line for a status bar:\n"
    "  on line 0:42 $8.96 | month $43.10\n"
    "It takes no lock and writes nothing.\n"
    "\n"
    "Options:\n"
    "  --format text|json  that line (the default), or one JSON object on one line:\n"
    "                      text, tooltip, class (online, offline or stale),\n"
    "                      sessions (each id, start, minutes, cost, stale), month\n"
    "  --limit AMOUNT      the billing month's spend against AMOUNT dollars too, as\n"
    "                      'marlek check' weighs it: '| $31.20 of $40.00 (78%)' on\n"
    "                      the line; in the JSON, percentage and allowance (spent,\n"
    "                      limit, remaining, course, from, to, state), and class\n"
    "                      warning at or past the warning, critical at the limit\n"
    "  --warn PERCENT      with --limit: the warning (1 to 100; default: 80)\n"
    "  --month-starts DAY  with --limit: the billing month starts on DAY (1 to 31)\n"
    "  -h, --help          show this help and exit\n";

Parsed parseStart(Arguments& args, StartOptions& options);
int runStart(const StartOptions& options);
Parsed parseStop(Arguments& args, StopOptions& options);
int runStop(const StopOptions& options);
Parsed parseStatus(Arguments& args, StatusOptions& options);
int runStatus(const StatusOptions& options);

// --id NAME (code 'i'), as start, stop and run take it.
void takeSessionName(Arguments& args, std::string& id);
// The clock now, in seconds since the epoch.
std::int64_t sessionClock();
// The words of a session in messages: "session ppp0", or "the session".
std::string sessionSubject(const SessionLine& session);
// A session's start as messages show it: "2026-11-28 21:15".
std::string sessionStartText(const SessionLine& session);
// The word on standard error for each session of an earlier boot and each
// stop cut short and finished, but the one the command itself names.
void tellSessionNotes(const SessionNotes& notes, const SessionLine* named);
// The entries recorded and their month's total on fd, as add prints them.
void printRecorded(const SessionChange& change, int fd);

#pragma once
// Sessions: a time on line opened now and recorded when it stops. The open
// ones live in MARLEK.ON (store/session_file.h), which starts and stops
// change in the turn of the log's lock, through the safe replacement, as
// recording changes the log: a stop that records a session and closes it is
// one step for every other copy of the program.
//
// A stop first marks its session in MARLEK.ON with the minutes it records,
// then records, then takes the session out. Killed anywhere on the way, it
// leaves the session open, or marked, or gone with its entries in the log;
// the next start or stop finishes a marked one, recording only the entries
// the log lacks, so none is lost and none recorded twice.

#include <cstdint>
#include <string>
#include <vector>

#include "store/clock_stamp.h"
#include "store/config_file.h"
#include "store/log_file.h"
#include "store/real.h"
#include "store/session_file.h"

// The longest time one entry holds, 99:59.
inline constexpr std::int64_t longestEntryMinutes = 5999;

// Whole minutes from start to end, a started minute counting (as a carrier
// bills it); 0 for an end before the start.
std::int64_t sessionMinutes(std::int64_t start, std::int64_t end);
// The entries that record minutes on line from start: consecutive, each
// under 100 hours and stamped at its own start (local time), at the rates of
// settings. One entry at the least.
std::vector<LogEntry> sessionEntries(std::int64_t start, std::int64_t minutes,
                                     const RateSettings& settings);

// What a start or stop met on its way, for a word on standard error.
struct SessionNotes {
    std::vector<SessionLine> stale;     // open since an earlier boot
    std::vector<SessionLine> finished;  // stops cut short, finished now
};

enum class SessionRefusal {
    none,
    alreadyOpen,     // start: a session of that name is open in this boot
    notOpen,         // stop: none of that name is open
    earlierBoot,     // stop without an end: it is open only since an earlier boot
    endBeforeStart,  // stop --at: every session of that name started later
    tooLong,         // stop --at: longer than longestSessionMinutes
};

struct SessionChange {
    SessionRefusal refusal = SessionRefusal::none;
    bool closed = false;  // a stop closed an open session
    SessionLine session;  // the one opened, closed or refused
    std::vector<LogEntry> recorded;
    Real monthTotal = 0;  // of the last recorded entry's month, with it
    SessionNotes notes;
};

// Opens the session id ("" the unnamed one) at start in this boot.
SessionChange startSession(const RateSettings& settings, const std::string& id, std::int64_t start);

enum class SessionEnd {
    now,      // the session of this boot, to now
    at,       // the latest session of that name that started by then
    seconds,  // the last seconds to now, recorded with or without a session
};

struct StopRequest {
    std::string id;
    SessionEnd end = SessionEnd::now;
    std::int64_t now = 0;
    std::int64_t at = 0;       // SessionEnd::at
    std::int64_t seconds = 0;  // SessionEnd::seconds
};

// Records the session and closes it, or refuses with nothing written.
SessionChange stopSession(const RateSettings& settings, const StopRequest& request);
// Takes the session out without recording it (a command that never ran);
// one already gone is left so.
SessionChange dropSession(const RateSettings& settings, const SessionLine& session);

// What a status bar shows: each open session with what a stop would record
// now, and the month's total. Read without the lock, writing nothing.
struct RunningSession {
    SessionLine line;
    bool stale = false;        // opened in an earlier boot: no time is run up
    std::int64_t minutes = 0;  // so far, a started minute counting
    std::int64_t cents = 0;    // their cost at the rates of MARLEK.CFG
};

struct OnLineState {
    std::vector<RunningSession> sessions;  // in the order of MARLEK.ON
    ClockStamp today;                      // the month of the total
    std::int64_t monthCents = 0;  // the log's total of the month, as the main screen counts it
    int cutShort = 0;             // stops cut short, that the next start or stop finishes
};

OnLineState readOnLineState(const RateSettings& settings, std::int64_t now);
// The open sessions alone, as readOnLineState gives them; stops cut short
// are counted in cutShort.
std::vector<RunningSession> readRunningSessions(const RateSettings& settings, std::int64_t now,
                                                int& cutShort);

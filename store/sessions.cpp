/*
 * Starts, stops and drops sessions, turns a stopped one into log entries, and works out what the
 * running ones have cost so far. Each change is one turn: beginTurn takes the log, reads MARLEK.ON
 * and finishes stops cut short, then the lines are changed and saved, and endRewrite ends the
 * turn. A stop saves its mark before it records and removes the line after, so a break between the
 * two can be made good. readRunningSessions works outside a turn and changes no line.
 */
#include "store/sessions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "store/charges.h"
#include "store/data_files.h"
#include "store/file_names.h"
#include "store/log_update.h"
#include "store/month_total.h"
#include "store/recorder.h"
#include "store/synced_log.h"

namespace {

// One turn of the log's lock: the log, MARLEK.ON beside it and its lines.
// MARLEK.ON takes no lock of its own: every change of it happens in a turn.
struct SessionTurn {
    LogSession log;
    Rewrite sessions;
    // The lines as this turn has them; a change here reaches the disk through saveLines.
    std::vector<SessionLine> lines;
    std::string boot;
};

// The length is compared in minutes, so 1 h 30 equals 0 h 90. The charge is not compared: an entry
// recorded at other rates still counts as the same one.
bool sameStampAndTime(const LogEntry& a, const LogEntry& b) {
    return a.year == b.year && a.monthName == b.monthName && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute &&
           a.hoursOnLine * 60 + a.minutesOnLine == b.hoursOnLine * 60 + b.minutesOnLine;
}

// The month's total of the entries in log order, each charge rounded before
// it is added, as recording totals it.
Real monthTotalOf(const std::vector<const LogEntry*>& log, const LogEntry& of) {
    Real total = 0;
    for (const LogEntry* entry : log)
        if (entry->year == of.year && entry->monthName == of.monthName)
            total += entryCents(*entry) / Real{100};
    return total;
}

void saveLines(SessionTurn& turn) {
    const std::string temp = sessionsTempPath(turn.log.settings);
    if (turn.lines.empty()) {
        eraseRewriteTarget(turn.sessions, temp);
    } else {
        TextFile file;
        createReplacement(file, turn.sessions, temp);
        for (const SessionLine& line : turn.lines) writeSessionLine(file, line);
        replaceFile(file, turn.sessions);
    }
    // stopSession saves twice in one turn, so the file is looked up anew after each save, whether
    // replaced or erased.
    lookInTurn(turn.sessions, sessionsPath(turn.log.settings));
}

// Puts entries into the log; monthTotal is that of the last one's month.
void recordEntries(SessionTurn& turn, const std::vector<LogEntry>& entries, Real& monthTotal) {
    // entries must not be empty, as front() and back() are taken; sessionEntries gives at least
    // one. A single entry gets its month total from recordInTurn, several go in as one update and
    // are totalled here.
    if (entries.size() == 1) {
        recordInTurn(turn.log.rewrite, entries.front(), turn.log.settings, monthTotal);
    } else {
        readLogInTurn(turn.log);
        LogUpdate update;
        update.added = entries;
        applyLogUpdate(turn.log, update);
        // A session running from January into February gives February's total, the month of its
        // last entry.
        monthTotal = monthTotalOf(updatedEntries(turn.log.current, update, turn.log.synced), entries.back());
    }
    lookInTurn(turn.log.rewrite, logPath(turn.log.settings));
}

// Stops cut short: the entries of each that the log lacks are recorded, and
// the marked sessions go.
void finishCutShortStops(SessionTurn& turn, SessionNotes& notes) {
    std::vector<LogEntry> wanted;
    std::vector<SessionLine> open;
    for (const SessionLine& line : turn.lines) {
        if (line.closingMinutes < 0) {
            open.push_back(line);
            continue;
        }
        notes.finished.push_back(line);
        // The entries are computed again from the start and minutes in the mark, so these must be
        // the ones the stop itself used.
        for (LogEntry& entry : sessionEntries(line.start, line.closingMinutes, turn.log.settings))
            wanted.push_back(std::move(entry));
    }
    // With no marked session the log is not read here and nothing is written.
    if (notes.finished.empty()) return;
    readLogInTurn(turn.log);
    // Each entry of the log answers for one wanted entry at most.
    std::vector<char> used(turn.log.current.size(), 0);
    LogUpdate update;
    for (const LogEntry& entry : wanted) {
        bool found = false;
        // Goes from the end of the log back. Two sessions of the same minute and length want two
        // equal entries: if the log holds one, it is used up by the first and the second is added.
        for (std::size_t i = turn.log.current.size(); i-- > 0 && !found;)
            if (!used[i] && sameStampAndTime(turn.log.current[i], entry)) {
                used[i] = 1;
                found = true;
            }
        if (!found) update.added.push_back(entry);
    }
    if (!update.added.empty()) {
        applyLogUpdate(turn.log, update);
        lookInTurn(turn.log.rewrite, logPath(turn.log.settings));
    }
    // Done after the log is written: if the program ends in between, the marks are still in the
    // file, and the next turn finds the entries and adds none twice.
    turn.lines = std::move(open);
    saveLines(turn);
}

void beginTurn(SessionTurn& turn, const RateSettings& settings, SessionNotes& notes) {
    turn.log.settings = settings;
    // Comes before MARLEK.ON is read, since the log's turn is what keeps others from changing the
    // lines meanwhile.
    turn.log.synced = beginLogRewrite(turn.log.rewrite, settings);
    lookInTurn(turn.sessions, sessionsPath(settings));
    if (turn.sessions.exists) {
        TextFile file;
        openForReading(file, turn.sessions);
        turn.lines = readSessionLines(file);
    }
    turn.boot = currentBoot();
    finishCutShortStops(turn, notes);
    // Comes after the marked sessions are gone, so a stale one is still open. It is only noted,
    // and its line stays.
    for (const SessionLine& line : turn.lines)
        if (line.boot != turn.boot) notes.stale.push_back(line);
}

// Ends the turn without saving. What beginTurn finished before the refusal stays done, and its
// notes go back with the change.
SessionChange refused(SessionTurn& turn, SessionChange& change, SessionRefusal refusal,
                      const SessionLine& session) {
    endRewrite(turn.log.rewrite);
    change.refusal = refusal;
    change.session = session;
    return change;
}

}  // namespace

// A minute begun counts whole: 60 seconds give (60 + 59) / 60 = 1, 61 give 2. An end at or before
// the start, as after a clock set back, gives 0.
std::int64_t sessionMinutes(std::int64_t start, std::int64_t end) {
    if (end <= start) return 0;
    return (end - start + 59) / 60;
}

std::vector<LogEntry> sessionEntries(std::int64_t start, std::int64_t minutes,
                                     const RateSettings& settings) {
    std::vector<LogEntry> entries;
    std::int64_t done = 0;
    // Runs at least once, so a session of 0 minutes still gets an entry. Five minutes more than
    // longestEntryMinutes give two entries, the second of 5 minutes.
    do {
        const std::int64_t part = std::min(longestEntryMinutes, minutes - done);
        // Each part is stamped from its own instant, so a change of the clock within the session
        // shows in the later stamps.
        entries.push_back(makeLogEntry(localStamp(start + done * 60), static_cast<int>(part / 60),
                                       static_cast<int>(part % 60), settings));
        done += part;
    } while (done < minutes);
    return entries;
}

SessionChange startSession(const RateSettings& settings, const std::string& id,
                           std::int64_t start) {
    SessionChange change;
    SessionTurn turn;
    beginTurn(turn, settings, change.notes);
    // A session of the same name from an earlier boot does not stand in the way: it stays in the
    // file beside the new one, so a name can have several lines.
    for (const SessionLine& line : turn.lines)
        if (line.id == id && line.boot == turn.boot)
            return refused(turn, change, SessionRefusal::alreadyOpen, line);
    SessionLine line;
    line.id = id;
    line.start = start;
    line.offset = localOffset(start);
    line.boot = turn.boot;
    turn.lines.push_back(line);
    saveLines(turn);
    endRewrite(turn.log.rewrite);
    change.session = line;
    return change;
}

SessionChange stopSession(const RateSettings& settings, const StopRequest& request) {
    SessionChange change;
    SessionTurn turn;
    beginTurn(turn, settings, change.notes);
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    // Places in turn.lines among those of the asked name: the last of this boot, the last of
    // another, the latest started by request.at, and the earliest started. With starts at 100 and
    // 200, an end at 150 picks 100, and an end at 50 picks none and is refused with the session of
    // 100.
    std::size_t thisBoot = none, earlier = none, latestBy = none, first = none;
    for (std::size_t i = 0; i < turn.lines.size(); ++i) {
        const SessionLine& line = turn.lines[i];
        if (line.id != request.id) continue;
        if (first == none || line.start < turn.lines[first].start) first = i;
        (line.boot == turn.boot ? thisBoot : earlier) = i;
        if (line.start <= request.at &&
            (latestBy == none || line.start >= turn.lines[latestBy].start))
            latestBy = i;
    }
    std::size_t target = none;
    std::int64_t start = 0, end = request.now;
    switch (request.end) {
        case SessionEnd::now:
            // The machine has been started again since that session began, so now cannot be its
            // end; the caller has to give one.
            if (thisBoot == none && earlier != none)
                return refused(turn, change, SessionRefusal::earlierBoot, turn.lines[earlier]);
            target = thisBoot;
            break;
        case SessionEnd::at:
            // The boot does not matter here, which is how a session of an earlier boot can be
            // stopped.
            if (latestBy == none && first != none)
                return refused(turn, change, SessionRefusal::endBeforeStart, turn.lines[first]);
            target = latestBy;
            end = request.at;
            break;
        case SessionEnd::seconds:
            // The length is given, so an open session is not needed. One of this boot is closed
            // all the same, and its own start gives way to the one counted back from now.
            target = thisBoot;
            start = request.now - request.seconds;
            break;
    }
    if (target == none && request.end != SessionEnd::seconds) {
        SessionLine asked;
        asked.id = request.id;
        return refused(turn, change, SessionRefusal::notOpen, asked);
    }
    if (request.end != SessionEnd::seconds) start = turn.lines[target].start;
    const std::int64_t minutes = sessionMinutes(start, end);
    if (minutes > longestSessionMinutes)
        return refused(turn, change, SessionRefusal::tooLong, turn.lines[target]);
    change.recorded = sessionEntries(start, minutes, settings);
    if (target != none) {
        // Marked first: a stop cut short from here on is finished by the
        // next start or stop, which finds in the log what this one recorded.
        SessionLine& line = turn.lines[target];
        // The mark must carry the start the entries were computed from, or finishing it would look
        // for other stamps and record the time twice.
        if (line.start != start) {
            line.start = start;
            line.offset = localOffset(start);
        }
        line.closingMinutes = minutes;
        change.session = line;
        change.closed = true;
        saveLines(turn);
    } else {
        // No line was open, so the result is described from the request, and MARLEK.ON is left as
        // it is.
        change.session.id = request.id;
        change.session.start = start;
        change.session.offset = localOffset(start);
    }
    recordEntries(turn, change.recorded, change.monthTotal);
    if (target != none) {
        // target still fits, as no line was added or removed since the search.
        turn.lines.erase(turn.lines.begin() + static_cast<std::ptrdiff_t>(target));
        saveLines(turn);
    }
    endRewrite(turn.log.rewrite);
    return change;
}

SessionChange dropSession(const RateSettings& settings, const SessionLine& session) {
    SessionChange change;
    SessionTurn turn;
    beginTurn(turn, settings, change.notes);
    // The start tells apart sessions of one name and boot. The offset is not compared, being only
    // how the start is written.
    const auto same = [&](const SessionLine& line) {
        return line.id == session.id && line.start == session.start && line.boot == session.boot &&
               line.closingMinutes < 0;
    };
    const auto at = std::find_if(turn.lines.begin(), turn.lines.end(), same);
    // A session already gone is no error: nothing is saved and closed is not set. Dropping records
    // no entry for the session.
    if (at != turn.lines.end()) {
        turn.lines.erase(at);
        saveLines(turn);
        change.closed = true;
    }
    endRewrite(turn.log.rewrite);
    change.session = session;
    return change;
}

std::vector<RunningSession> readRunningSessions(const RateSettings& settings, std::int64_t now,
                                                int& cutShort) {
    std::vector<RunningSession> sessions;
    cutShort = 0;
    std::vector<SessionLine> lines;
    TextFile file;
    if (openIfPresent(file, sessionsPath(settings))) lines = readSessionLines(file);
    const std::string boot = lines.empty() ? std::string() : currentBoot();
    for (const SessionLine& line : lines) {
        // Counted but not finished, as that means writing the log, which takes a turn.
        if (line.closingMinutes >= 0) {
            ++cutShort;
            continue;
        }
        RunningSession session;
        session.line = line;
        session.stale = line.boot != boot;
        // A stale session's end is not known, so its minutes and cents are not worked out.
        if (!session.stale) {
            // Held to the longest session a stop records, so a clock set far ahead does not lead
            // to entries beyond the years the log holds.
            session.minutes = std::min(sessionMinutes(line.start, now), longestSessionMinutes);
            // Added up entry by entry, as a stop would record them, because each charge is rounded
            // by itself.
            for (const LogEntry& entry : sessionEntries(line.start, session.minutes, settings))
                session.cents += entryCents(entry);
        }
        sessions.push_back(std::move(session));
    }
    return sessions;
}

OnLineState readOnLineState(const RateSettings& settings, std::int64_t now) {
    OnLineState state;
    state.today = localStamp(now);
    state.sessions = readRunningSessions(settings, now, state.cutShort);
    Real total = 0;
    computeMonthTotalOfItsLines(total, state.today.monthName, state.today.year);
    // Rounded to the nearest cent, so a total a hair below a whole cent does not lose one. The
    // cents of running sessions are not added in; they stay with state.sessions.
    state.monthCents = std::llround(total * 100);
    return state;
}

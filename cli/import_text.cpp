/*
 * Builds the messages and log entries an import reader gives back. Text from the input is cut and
 * quoted before it joins a message. Seconds become whole minutes in one step, which can refuse
 * them; another stamps and prices minutes without checking them again.
 */
#include "cli/import_text.h"

#include <utility>

#include "cli/arguments.h"
#include "store/calendar.h"
#include "store/charges.h"
#include "store/clock_stamp.h"
#include "store/recorder.h"

bool failAt(ImportProblem& problem, long at, std::string what) {
    problem.at = at;
    problem.what = std::move(what);
    return false;
}

std::string shown(std::string_view text) {
    return ::quoted(text.size() > 40 ? std::string(text.substr(0, 40)) + "..." : std::string(text));
}

std::string inField(const char* problem, std::string_view field) {
    return std::string(problem) + " in the " + std::string(field) + " field";
}

std::string inField(const char* problem, std::string_view field, std::string_view text) {
    return inField(problem, field) + ": " + shown(text);
}

const char* intervalMinutes(long long seconds, int& minutes) {
    // Without this, -1 would pass as 0 minutes, since (-1 + 30) / 60 is 0.
    if (seconds < 0) return "an end before its start";
    // The limit holds for the rounded value: 359970 seconds would round to 6000 minutes, so
    // refusal starts half a minute early.
    if (seconds >= static_cast<long long>(tooManyMinutes) * 60 - 30)
        return "an interval of 100 hours or more";
    minutes = static_cast<int>((seconds + 30) / 60);
    return nullptr;
}

LogEntry intervalEntry(const CivilTime& start, int weekday, int minutes,
                       const RateSettings& rates) {
    ClockStamp stamp;
    stamp.year = static_cast<std::uint16_t>(start.year);
    stamp.day = static_cast<std::uint16_t>(start.day);
    stamp.hour = static_cast<std::uint16_t>(start.hour);
    stamp.minute = static_cast<std::uint16_t>(start.minute);
    stamp.monthName = monthNameOf(start.month);
    stamp.weekdayName = weekdayNameOf(weekday);
    return makeLogEntry(stamp, minutes / 60, minutes % 60, rates);
}

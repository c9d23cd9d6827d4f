/*
 * Turns a JSON array of UTC intervals into priced log entries. readTimewarrior hands
 * readIntervalElement to the array reader, which applies it to the elements; each one has its
 * fields gathered, its times parsed and its length worked out in UTC, and only then is its start
 * turned into local time. An element ends as an entry, as a place in stillOpen, or as a fault that
 * names it.
 */
#include "cli/timewarrior_format.h"

#include <time.h>

#include <string_view>

#include "cli/arguments.h"
#include "cli/civil_time.h"
#include "cli/json_array.h"

namespace {

// The keys of an interval the import reads; tags, annotations and the rest
// are read through.
constexpr std::string_view intervalKeys[] = {"start", "end"};
// The values index intervalKeys and texts and are the bit numbers in had, so their order must
// match that of intervalKeys.
enum IntervalKey : std::size_t { start, end };

// timewarrior's UTC time, YYYYMMDDTHHMMSSZ.
const char* timewarriorTime(std::string_view text, CivilTime& t) {
    // The length is tested first, which keeps the fixed offsets inside the text: in
    // 20261220T211500Z the T is at 8 and the Z at 15.
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z' ||
        !digitsValue(text.substr(0, 4), t.year, 9) || !digitsValue(text.substr(4, 2), t.month, 9) ||
        !digitsValue(text.substr(6, 2), t.day, 9) || !digitsValue(text.substr(9, 2), t.hour, 9) ||
        !digitsValue(text.substr(11, 2), t.minute, 9) ||
        !digitsValue(text.substr(13, 2), t.second, 9))
        return "not a UTC time (YYYYMMDDTHHMMSSZ)";
    if (!calendarHas(t)) return "a date the calendar lacks";
    if (!clockHas(t)) return "not a UTC time (YYYYMMDDTHHMMSSZ)";
    return nullptr;
}

// What the reader of one element keeps from one to the next.
struct IntervalReading {
    const RateSettings* rates = nullptr;
    LocalClock clock;
};

// One interval.
bool readIntervalElement(json::object& object, long at, IntervalReading& reading,
                         ImportedEntries& result, ImportProblem& problem) {
    std::string_view texts[std::size(intervalKeys)];
    unsigned had = 0;
    const bool fields = eachField(object, std::span(intervalKeys), at, had, problem,
                                  [&](std::size_t field, std::string_view key, json::value& value) {
                                      return plainString(value, 16, texts[field]) ||
                                             stringField(value, key, at, texts[field], problem);
                                  });
    if (!fields) return false;
    if ((had & (1u << start)) == 0) return failAt(problem, at, "no start field");
    CivilTime from, to;
    if (const char* bad = timewarriorTime(texts[start], from))
        return failAt(problem, at, inField(bad, intervalKeys[start], texts[start]));
    // Reached only after start has parsed, so a bad start is a fault even in an open interval.
    if ((had & (1u << end)) == 0) {
        result.stillOpen.push_back(at);
        return true;
    }
    if (const char* bad = timewarriorTime(texts[end], to))
        return failAt(problem, at, inField(bad, intervalKeys[end], texts[end]));
    // Taken between UTC times, so a clock change in between does not alter it.
    int minutes = 0;
    if (const char* bad = intervalMinutes(secondsOf(to) - secondsOf(from), minutes))
        return failAt(problem, at, bad);
    // The stamp is the start as the local clock showed it.
    CivilTime stamp;
    int weekday = 0;
    // The year limits apply to the local stamp: 23:30 UTC on 31 December 1899 passes where local
    // time is an hour ahead.
    if (!localTimeOf(reading.clock, secondsOf(from), stamp, weekday) || stamp.year > 9999)
        return failAt(
            problem, at,
            inField("a local time past the year 9999", intervalKeys[start], texts[start]));
    if (stamp.year < firstYear)
        return failAt(
            problem, at,
            inField("a local time before the year 1900", intervalKeys[start], texts[start]));
    result.entries.push_back(intervalEntry(stamp, weekday, minutes, *reading.rates));
    const long long seconds = secondsOf(from);
    // Rounds down before 1970 too: -1 second gives minute -1, where plain division would give 0.
    result.startMinutes.push_back(seconds >= 0 ? seconds / 60 : (seconds - 59) / 60);
    return true;
}

}  // namespace

bool readTimewarrior(std::string& input, const RateSettings& rates, ImportedEntries& result,
                     ImportProblem& problem) {
    // The zone of TZ, read once, before any thread asks for it.
    ::tzset();
    IntervalReading reading;
    reading.rates = &rates;
    return readArrayOnCores<readIntervalElement>(input, reading, true, result, problem);
}

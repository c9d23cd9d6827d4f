#include "cli/timeclock_format.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "store/calendar.h"

namespace {

// hledger's date with its year: YYYY/M/D, the separator '/', '-' or '.',
// the same twice, the month and day of one or more digits.
const char* timeclockDate(std::string_view word, CivilTime& t) {
    std::size_t first = 0;
    while (first < word.size() && isDigit(word[first])) ++first;
    if (first == word.size() || first == 0) return "not a date (YYYY/MM/DD)";
    const char separator = word[first];
    if (separator != '/' && separator != '-' && separator != '.') return "not a date (YYYY/MM/DD)";
    const std::size_t second = word.find(separator, first + 1);
    if (second == std::string_view::npos) {
        int day = 0;
        return digitsValue(word.substr(first + 1), day, 9) ? "a date without its year"
                                                           : "not a date (YYYY/MM/DD)";
    }
    if (!digitsValue(word.substr(first + 1, second - first - 1), t.month, 9) ||
        !digitsValue(word.substr(second + 1), t.day, 9))
        return "not a date (YYYY/MM/DD)";
    if (first != 4 || !digitsValue(word.substr(0, 4), t.year, 9))
        return "a year of other than four digits";
    if (!calendarHas(t)) return "a date the calendar lacks";
    if (t.year < firstYear) return "a year before 1900";
    return nullptr;
}

// HH:MM or HH:MM:SS, two digits each, perhaps a zone (+HHMM or -HHMM) after
// it, which hledger ignores and so does Marlek.
const char* timeclockTime(std::string_view word, CivilTime& t) {
    if (word.size() >= 10 && (word[word.size() - 5] == '+' || word[word.size() - 5] == '-')) {
        int zone = 0;
        if (digitsValue(word.substr(word.size() - 4), zone, 9)) word.remove_suffix(5);
    }
    if ((word.size() != 5 && word.size() != 8) || word[2] != ':' ||
        (word.size() == 8 && word[5] != ':'))
        return "not a time of day (HH:MM or HH:MM:SS)";
    t.second = 0;
    if (!digitsValue(word.substr(0, 2), t.hour, 9) ||
        !digitsValue(word.substr(3, 2), t.minute, 9) ||
        (word.size() == 8 && !digitsValue(word.substr(6, 2), t.second, 9)))
        return "not a time of day (HH:MM or HH:MM:SS)";
    if (!clockHas(t)) return "not a time of day (HH:MM or HH:MM:SS)";
    return nullptr;
}

enum class TimeclockLine { nothing, in, out };

// One line: a blank one or a comment (';', '#' or '*' after any blanks) is
// nothing; an i or o line gives its time.
TimeclockLine readTimeclockLine(std::string_view line, CivilTime& t, std::string& what) {
    std::string_view rest = skipBlanks(line);
    if (rest.empty() || rest.front() == ';' || rest.front() == '#' || rest.front() == '*')
        return TimeclockLine::nothing;
    if ((line.front() != 'i' && line.front() != 'o') || line.size() < 2 || !isBlank(line[1])) {
        what = "not an i or o line, a comment or a blank line";
        return TimeclockLine::nothing;
    }
    rest = skipBlanks(line.substr(1));
    const std::string_view date = nextWord(rest);
    if (const char* problem = timeclockDate(date, t)) {
        what = std::string(problem) + ": " + shown(date);
        return TimeclockLine::nothing;
    }
    rest = skipBlanks(rest);
    const std::string_view time = nextWord(rest);
    if (const char* problem = timeclockTime(time, t)) {
        what = std::string(problem) + ": " + shown(time);
        return TimeclockLine::nothing;
    }
    // The account and description that may follow are not the log's.
    return line.front() == 'i' ? TimeclockLine::in : TimeclockLine::out;
}

// Where the account ends on the in line of the timeclock entry at `entry`:
// "i DATE TIME ACCOUNT  ...", the account after the third blank.
const char* inAccountEnd(const char* entry, const ExportSettings& settings) {
    const char* at = entry;
    for (int blanks = 0; blanks < 3; ++at)
        if (*at == ' ') ++blanks;
    return at + settings.account.size();
}

// From leaf up to the root of the tree of minima, each node the smaller
// of its two below.
void updateMinima(std::vector<std::int64_t>& tree, std::size_t leaf) {
    for (std::size_t node = leaf / 2; node >= 1; node /= 2)
        tree[node] = std::min(tree[2 * node], tree[2 * node + 1]);
}

// Up to this many accounts, looking through them costs less than keeping
// the tree above them.
constexpr std::size_t fewAccounts = 64;

// Room for twice the leaves, the ends kept, and the tree above them.
void growAccounts(TimeclockAccounts& accounts) {
    std::vector<std::int64_t>& tree = accounts.ends;
    const std::size_t leaves = tree.size() / 2;
    const std::size_t wider = std::max<std::size_t>(8, 2 * leaves);
    std::vector<std::int64_t> grown(2 * wider, std::numeric_limits<std::int64_t>::max());
    std::copy(tree.begin() + static_cast<std::ptrdiff_t>(leaves), tree.end(),
              grown.begin() + static_cast<std::ptrdiff_t>(wider));
    for (std::size_t node = wider - 1; node >= 1; --node)
        grown[node] = std::min(grown[2 * node], grown[2 * node + 1]);
    tree = std::move(grown);
}

}  // namespace

char* putTimeclockEntry(char* at, const ExportSettings& settings, const LogEntry& entry, int month,
                        std::int32_t, bool) {
    at = putTextAt(at, "i ");
    at = putDate(at, entry.year, month, entry.day, '/');
    *at++ = ' ';
    at = putClock(at, entry.hour, entry.minute);
    at = putTextAt(at, ":00 ");
    at = putTextAt(at, settings.account);
    // With one blank hledger would take the description as part of the account.
    at = putTextAt(at, "  ");
    at = putPlainName(at, entry.weekdayName);
    *at++ = ' ';
    at = putHoursAndMinutesAt(at, minutesOnLine(entry));
    // Out at the stamp plus the time on line, on a later day past midnight.
    int end = entry.hour * 60 + entry.minute + minutesOnLine(entry);
    int endDay = entry.day;
    int endMonth = month;
    int endYear = entry.year;
    if (end >= 24 * 60) {
        const CalendarDate later =
            dateOfCalendarDay(calendarDay(entry.year, month, entry.day) + end / (24 * 60));
        endYear = later.year;
        endMonth = later.month;
        endDay = later.day;
    }
    at = putTextAt(at, "\no ");
    at = putDate(at, endYear, endMonth, endDay, '/');
    *at++ = ' ';
    at = putClock(at, end % (24 * 60) / 60, end % 60);
    // The out line names its account: with sessions open on several, hledger
    // 1.43 and later would close the one that started last.
    at = putTextAt(at, ":00 ");
    at = putTextAt(at, settings.account);
    *at++ = '\n';
    return at;
}

TimeclockSession timeclockSessionOf(const LogEntry& entry, int month) {
    TimeclockSession session;
    session.start =
        calendarDay(entry.year, month, entry.day) * 24 * 60 + entry.hour * 60 + entry.minute;
    session.end = session.start + minutesOnLine(entry);
    return session;
}

int timeclockAccount(TimeclockAccounts& accounts, const TimeclockSession& session) {
    std::vector<std::int64_t>& tree = accounts.ends;
    std::size_t leaves = tree.size() / 2;
    std::size_t node = leaves + accounts.count;
    if (leaves <= fewAccounts) {
        for (std::size_t leaf = leaves; leaf < leaves + accounts.count; ++leaf) {
            if (tree[leaf] < session.start) {
                node = leaf;
                break;
            }
        }
    } else if (tree[1] < session.start) {
        // Down towards the lowest account free by the start.
        for (node = 1; node < leaves;)
            node = tree[2 * node] < session.start ? 2 * node : 2 * node + 1;
    }
    if (node == leaves + accounts.count) {
        if (accounts.count == leaves) {
            growAccounts(accounts);
            leaves = tree.size() / 2;
        }
        node = leaves + accounts.count++;
    }
    // Its ends were before the start, and so before this end.
    tree[node] = session.end;
    if (leaves > fewAccounts) updateMinima(tree, node);
    return static_cast<int>(node - leaves) + 1;
}

void putTimeclockAccounts(TextOutput& text, const ExportSettings& settings, std::size_t from,
                          const std::size_t* ends, const int* accounts, std::size_t count) {
    std::size_t growth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (accounts[i] > 1) {
            char number[24];
            growth += 2 * static_cast<std::size_t>(putIntegerAt(number, accounts[i]) - number + 1);
        }
    }
    if (growth == 0) return;
    const std::size_t used = text.used;
    char* const base = room(text, growth) - used;
    // From the back: the bytes [i's end, unmoved) are the entries after i,
    // which move along by what the entries before them add.
    std::size_t unmoved = used;
    char* to = base + used + growth;
    for (std::size_t i = count; i-- > 0 && to != base + unmoved;) {
        if (accounts[i] <= 1) continue;
        const std::size_t start = i == 0 ? from : ends[i - 1];
        const std::size_t end = ends[i];
        to -= unmoved - end;
        std::memmove(to, base + end, unmoved - end);
        char suffix[24];
        suffix[0] = ':';
        const std::size_t length =
            static_cast<std::size_t>(putIntegerAt(suffix + 1, accounts[i]) - suffix);
        // The out line, its account last before the line end.
        *--to = '\n';
        to -= length;
        std::memcpy(to, suffix, length);
        const char* inEnd = inAccountEnd(base + start, settings);
        const std::size_t outLine = static_cast<std::size_t>(base + end - 1 - inEnd);
        to -= outLine;
        std::memmove(to, inEnd, outLine);
        to -= length;
        std::memcpy(to, suffix, length);
        const std::size_t inLine = static_cast<std::size_t>(inEnd - (base + start));
        to -= inLine;
        std::memmove(to, base + start, inLine);
        unmoved = start;
    }
    advance(text, base + used + growth);
}

bool readTimeclock(std::string& input, const RateSettings& rates, ImportedEntries& result,
                   ImportProblem& problem) {
    Lines lines{withoutByteOrderMark(input)};
    std::string_view line;
    std::string what;
    bool open = false;
    CivilTime in, t;
    long inLine = 0;
    while (nextLine(lines, line)) {
        const TimeclockLine kind = readTimeclockLine(line, t, what);
        if (!what.empty()) return failAt(problem, lines.number, what);
        if (kind == TimeclockLine::in) {
            // An i after an i: the first was never closed.
            if (open) result.stillOpen.push_back(inLine);
            open = true;
            in = t;
            inLine = lines.number;
        } else if (kind == TimeclockLine::out) {
            if (!open) return failAt(problem, lines.number, "an o without an i before it");
            int minutes = 0;
            if (const char* interval = intervalMinutes(secondsOf(t) - secondsOf(in), minutes))
                return failAt(problem, lines.number, interval);
            result.entries.push_back(intervalEntry(in, weekdayOf(in), minutes, rates));
            open = false;
        }
    }
    if (open) result.stillOpen.push_back(inLine);
    return true;
}

#include "cli/timeclock_format.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "store/calendar.h"

namespace {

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

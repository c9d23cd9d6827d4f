#include "cli/export_formats.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "console/code_page.h"
#include "store/calendar.h"

namespace {

// "1992-01-03" or, with '/', "1992/01/03".
char* putDate(char* at, int year, int month, int day, char separator) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(year), 4);
    *at++ = separator;
    at = putZeroPaddedAt(at, static_cast<unsigned>(month), 2);
    *at++ = separator;
    return putZeroPaddedAt(at, static_cast<unsigned>(day), 2);
}

char* putClock(char* at, int hour, int minute) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(hour), 2);
    *at++ = ':';
    return putZeroPaddedAt(at, static_cast<unsigned>(minute), 2);
}

int minutesOnLine(const LogEntry& entry) { return entry.hoursOnLine * 60 + entry.minutesOnLine; }

// A byte of the log past ASCII as the screen shows it: its code page 437
// character, in UTF-8. The log's bytes are not UTF-8, and a reader that
// expects it (hledger, Python's csv module, a spreadsheet) would refuse the
// whole file for one of them.
char* putHighByte(char* at, unsigned char byte) {
    const std::string_view utf8 = cp437Utf8(byte);
    std::memcpy(at, utf8.data(), utf8.size());
    return at + utf8.size();
}

// A name read from the log for the journal or timeclock file, where a
// control character would break the line: each of those is '?'.
char* putPlainName(char* at, std::string_view name) {
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            at = putHighByte(at, byte);
        else
            *at++ = byte < ' ' || byte == 127 ? '?' : c;
    }
    return at;
}

char* putCsvField(char* at, std::string_view text) {
    bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) *at++ = '"';
    for (char c : text) {
        if (c == '"') *at++ = '"';
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            at = putHighByte(at, byte);
        else
            *at++ = c;
    }
    if (quoted) *at++ = '"';
    return at;
}

char* putCsv(char* at, const LogEntry& entry, int month, std::int32_t cents) {
    at = putDate(at, entry.year, month, entry.day, '-');
    *at++ = ',';
    at = putClock(at, entry.hour, entry.minute);
    *at++ = ',';
    at = putCsvField(at, entry.weekdayName);
    *at++ = ',';
    at = putIntegerAt(at, entry.hoursOnLine);
    *at++ = ',';
    at = putIntegerAt(at, entry.minutesOnLine);
    *at++ = ',';
    at = putRateAt(at, entry.hourlyRate);
    *at++ = ',';
    at = putRateAt(at, entry.surchargeRate);
    *at++ = ',';
    at = putCentsAt(at, cents);
    return putTextAt(at, "\r\n");
}

char* putJson(char* at, const LogEntry& entry, int month, std::int32_t cents, bool first) {
    at = putTextAt(at, first ? "\n  {\"start\": \"" : ",\n  {\"start\": \"");
    at = putDate(at, entry.year, month, entry.day, '-');
    *at++ = 'T';
    at = putClock(at, entry.hour, entry.minute);
    at = putTextAt(at, "\", \"weekday\": ");
    at = putJsonString(at, entry.weekdayName);
    at = putTextAt(at, ", \"minutes\": ");
    at = putIntegerAt(at, minutesOnLine(entry));
    at = putTextAt(at, ", \"hourly_rate\": ");
    at = putShortestAt(at, entry.hourlyRate);
    at = putTextAt(at, ", \"surcharge_rate\": ");
    at = putShortestAt(at, entry.surchargeRate);
    at = putTextAt(at, ", \"cost\": ");
    at = putCentsAt(at, cents);
    *at++ = '}';
    return at;
}

char* putJournal(char* at, const ExportSettings& settings, const LogEntry& entry, int month,
                 std::int32_t cents) {
    at = putDate(at, entry.year, month, entry.day, '-');
    at = putTextAt(at, " * ");
    at = putPlainName(at, entry.weekdayName);
    *at++ = ' ';
    at = putClock(at, entry.hour, entry.minute);
    at = putTextAt(at, " on line ");
    at = putHoursAndMinutesAt(at, minutesOnLine(entry));
    at = putTextAt(at, "\n    ");
    at = putTextAt(at, settings.account);
    // Two blanks at least part an account from its amount.
    at = putTextAt(at, "  $");
    at = putCentsAt(at, cents);
    at = putTextAt(at, "\n    ");
    at = putTextAt(at, settings.against);
    return putTextAt(at, "\n\n");
}

char* putTimeclock(char* at, const ExportSettings& settings, const LogEntry& entry, int month) {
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

char* putJsonString(char* at, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    *at++ = '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            *at++ = '\\';
            *at++ = c;
        } else if (byte >= 0x80) {
            at = putHighByte(at, byte);
        } else if (byte < 0x20 || byte == 0x7f) {
            at = putTextAt(at, "\\u00");
            *at++ = hex[byte >> 4];
            *at++ = hex[byte & 15];
        } else {
            *at++ = c;
        }
    }
    *at++ = '"';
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

ExportSettings exportSettingsOf(ExportFormat format, const std::string& account,
                                const std::string& against) {
    ExportSettings settings;
    settings.format = format;
    settings.account = !account.empty()                    ? account
                       : format == ExportFormat::timeclock ? defaultTimeAccount
                                                           : defaultAccount;
    settings.against = against.empty() ? defaultAgainst : against;
    return settings;
}

void putExportStart(TextOutput& out, const ExportSettings& settings) {
    if (settings.format == ExportFormat::csv) {
        putText(out, "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n");
    } else if (settings.format == ExportFormat::json) {
        putChar(out, '[');
    } else if (settings.format == ExportFormat::journal) {
        // What hledger's check --strict and ledger's --pedantic want declared,
        // even with no entry to follow: the file still reads under both. The
        // commodity's format line is the form both take ("commodity
        // $1000.00" alone leaves "$" unknown to ledger), with the amounts'
        // own two decimals and no thousands separator.
        putText(out, "account ");
        putText(out, settings.account);
        if (settings.against != settings.account) {
            putText(out, "\naccount ");
            putText(out, settings.against);
        }
        putText(out, "\ncommodity $\n    format $1000.00\n\n");
    }
}

void putExportEnd(TextOutput& out, const ExportSettings& settings, long entries) {
    if (settings.format == ExportFormat::json) putText(out, entries == 0 ? "]\n" : "\n]\n");
}

void putExportEntry(TextOutput& out, const ExportSettings& settings, const LogEntry& entry,
                    int month, std::int32_t cents, bool first) {
    // Room for the longest line: two rates at their longest, names escaped
    // six bytes a byte, the accounts (the timeclock's twice), and the numbers.
    std::size_t longest = 2 * rateRoom + 6 * (entry.weekdayName.size() + entry.monthName.size()) +
                          2 * settings.account.size() + settings.against.size() + 256;
    char* at = room(out, longest);
    switch (settings.format) {
        case ExportFormat::csv: at = putCsv(at, entry, month, cents); break;
        case ExportFormat::json: at = putJson(at, entry, month, cents, first); break;
        case ExportFormat::journal: at = putJournal(at, settings, entry, month, cents); break;
        case ExportFormat::timeclock: at = putTimeclock(at, settings, entry, month); break;
        case ExportFormat::none: break;
    }
    advance(out, at);
}

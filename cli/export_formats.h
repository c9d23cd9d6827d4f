#pragma once
// The export's formats, one entry at a time: CSV for a spreadsheet, JSON for
// a script, a journal for hledger and ledger, a timeclock file for hledger.
// Money is each entry's cost in whole cents, as the browser shows it, never
// a price for the reader to round again. Every format is UTF-8: a byte past
// ASCII in the log is the code page 437 character the screen shows for it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/text_output.h"
#include "store/log_file.h"

enum class ExportFormat { none, csv, json, journal, timeclock };

inline constexpr const char* defaultAccount = "expenses:online";
inline constexpr const char* defaultAgainst = "liabilities:service";
inline constexpr const char* defaultTimeAccount = "online:service";

struct ExportSettings {
    ExportFormat format = ExportFormat::csv;
    std::string account;  // journal: charged; timeclock: timed
    std::string against;  // journal: the other side of each transaction
};

// The settings of a format, with each account left empty taking its default.
ExportSettings exportSettingsOf(ExportFormat format, const std::string& account,
                                const std::string& against);

// What comes before the first entry (the journal's declarations of its two
// accounts and of "$", which strict readers want), and after the last.
void putExportStart(TextOutput& out, const ExportSettings& settings);
void putExportEnd(TextOutput& out, const ExportSettings& settings, long entries);
// One entry; month is its month number, cents its cost, first whether it
// is the first one written. A timeclock entry is put on the account itself;
// putTimeclockAccounts moves those open beside others to sub-accounts.
void putExportEntry(TextOutput& out, const ExportSettings& settings, const LogEntry& entry,
                    int month, std::int32_t cents, bool first);

// text as a JSON string, quotes included: at most 2 bytes and 6 a byte of text.
char* putJsonString(char* at, std::string_view text);

// The accounts of the timeclock's sessions, so that no two sessions on one
// account are open at once (hledger 1.43 and later refuse a file with two):
// the account itself and, beside it, ACCOUNT:2, ACCOUNT:3 and so on, the
// sessions of each in log order. One run's entries all start at its stamp.
struct TimeclockAccounts {
    std::size_t count = 0;  // accounts used so far
    // For each account, the minute by which all its sessions so far have
    // ended: the leaves in the upper half of a tree of minima, the unused
    // ones at the largest value. While there are few accounts they are
    // looked through in turn and the tree above them is left alone; with
    // many (one run may hold thousands of entries) the tree finds the lowest
    // free one in a few steps.
    std::vector<std::int64_t> ends;
};

// A session's start and end, in minutes from 1970.
struct TimeclockSession {
    std::int64_t start = 0;
    std::int64_t end = 0;
};
TimeclockSession timeclockSessionOf(const LogEntry& entry, int month);

// The account of a session, which it then holds: 1 for the account itself,
// N for ACCOUNT:N, the lowest whose sessions so far have all ended before
// this one starts. A session that starts in the minute another ends counts
// as open beside it, as some hledger versions take the start first.
int timeclockAccount(TimeclockAccounts& accounts, const TimeclockSession& session);
inline int timeclockAccount(TimeclockAccounts& accounts, const LogEntry& entry, int month) {
    return timeclockAccount(accounts, timeclockSessionOf(entry, month));
}

// The accounts of timeclock entries that putExportEntry put from offset
// `from` of text (kept whole: fd -1), entry i ending at offset ends[i]: each
// whose account N is 2 or more takes ":N" after the account on both its
// lines. The text after the first such entry moves along to make room.
void putTimeclockAccounts(TextOutput& text, const ExportSettings& settings, std::size_t from,
                          const std::size_t* ends, const int* accounts, std::size_t count);

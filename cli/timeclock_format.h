#pragma once
// hledger's timeclock file: an i line and an o line an entry, on an account
// that is timed; and the same read back by the import, its intervals priced
// as a recording is.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/export_text.h"
#include "cli/import_text.h"
#include "cli/text_output.h"
#include "store/log_entry.h"
#include "store/rate_settings.h"

// An entry's i and o lines, put on the account itself; putTimeclockAccounts
// moves those open beside others to sub-accounts.
char* putTimeclockEntry(char* at, const ExportSettings& settings, const LogEntry& entry, int month,
                        std::int32_t cents, bool first);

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

// The accounts of timeclock entries that putTimeclockEntry put from offset
// `from` of text (kept whole: fd -1), entry i ending at offset ends[i]: each
// whose account N is 2 or more takes ":N" after the account on both its
// lines. The text after the first such entry moves along to make room.
void putTimeclockAccounts(TextOutput& text, const ExportSettings& settings, std::size_t from,
                          const std::size_t* ends, const int* accounts, std::size_t count);

// The file read back: "i DATE TIME [ACCOUNT  DESCRIPTION]" and "o DATE TIME"
// lines in local time, with comment and blank lines between, each interval
// priced at rates; an i without its o is still open. False, with problem, at
// the first fault.
bool readTimeclock(std::string& input, const RateSettings& rates, ImportedEntries& result,
                   ImportProblem& problem);

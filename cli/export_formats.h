#pragma once
// The export's formats, a row each (a new format is a row here and a file of
// its own): CSV for a spreadsheet, JSON for a script, a journal for hledger
// and ledger, a timeclock file for hledger. The parser, its message and the
// usage are made from the rows. Money is each entry's cost in whole cents, as
// the browser shows it, never a price for the reader to round again. Every
// format is UTF-8: a byte past ASCII in the log is the code page 437
// character the screen shows for it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/csv_format.h"
#include "cli/export_text.h"
#include "cli/journal_format.h"
#include "cli/json_format.h"
#include "cli/text_output.h"
#include "cli/timeclock_format.h"
#include "store/log_entry.h"

struct ExportFormat {
    std::string_view name;  // after --format
    // In the usage: what it is, then its columns or keys.
    std::string_view about = {};
    std::span<const std::string_view> columns = {};
    // What comes before the first entry and after the last (none: nothing).
    void (*putStart)(TextOutput& out, const ExportSettings& settings) = nullptr;
    void (*putEnd)(TextOutput& out, long entries) = nullptr;
    // One entry at `at`, in room enough; its end. month is its month number,
    // cents its cost, first whether no entry comes before it.
    char* (*putEntry)(char* at, const ExportSettings& settings, const LogEntry& entry, int month,
                      std::int32_t cents, bool first) = nullptr;
    // The bytes that stand before an entry when others came first (JSON's
    // comma): an entry put as if others came first loses them when none did.
    std::size_t separator = 0;
    // The accounts --account and --against name, when empty; an empty one
    // is an option the format does not take.
    std::string_view account = {};
    std::string_view against = {};
    // Its entries are sessions, each put on the account itself and then
    // given one of its own in log order (putTimeclockAccounts).
    bool sessions = false;
};

inline constexpr ExportFormat exportFormats[] = {
    {.name = "csv",
     .about = "a header line, then one line an entry:",
     .columns = csvColumns,
     .putStart = putCsvStart,
     .putEntry = putCsvEntry},
    {.name = "json",
     .about = "one array of objects:",
     .columns = jsonKeys,
     .putStart = putJsonStart,
     .putEnd = putJsonEnd,
     .putEntry = putJsonEntry,
     .separator = 1},
    {.name = "journal",
     .about = "one transaction an entry, its cost in dollars, for hledger and ledger",
     .putStart = putJournalStart,
     .putEntry = putJournalEntry,
     .account = "expenses:online",
     .against = "liabilities:service"},
    {.name = "timeclock",
     .about = "an i and an o line an entry, for hledger",
     .putEntry = putTimeclockEntry,
     .account = "online:service",
     .sessions = true},
};

// The settings of a format, with each account left empty taking its default.
ExportSettings exportSettingsOf(const ExportFormat& format, const std::string& account,
                                const std::string& against);

// What comes before the first entry (the journal's declarations of its two
// accounts and of "$", which strict readers want), and after the last.
void putExportStart(TextOutput& out, const ExportSettings& settings);
void putExportEnd(TextOutput& out, const ExportSettings& settings, long entries);
// One entry; month is its month number, cents its cost, first whether it
// is the first one written. A timeclock entry is put on the account itself;
// putTimeclockAccounts moves those open beside others to sub-accounts. Inline,
// so that each entry costs one call, its format's writer.
inline void putExportEntry(TextOutput& out, const ExportSettings& settings, const LogEntry& entry,
                           int month, std::int32_t cents, bool first) {
    // Room for the longest line: two rates at their longest, names escaped
    // six bytes a byte, the accounts (the timeclock's twice), and the numbers.
    std::size_t longest = 2 * rateRoom + 6 * (entry.weekdayName.size() + entry.monthName.size()) +
                          2 * settings.account.size() + settings.against.size() + 256;
    char* at = room(out, longest);
    advance(out, settings.format->putEntry(at, settings, entry, month, cents, first));
}

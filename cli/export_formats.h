#pragma once
// The export's formats, one entry at a time: CSV for a spreadsheet, JSON for
// a script, a journal for hledger and ledger, a timeclock file for hledger.
// Money is each entry's cost in whole cents, as the browser shows it, never
// a price for the reader to round again.

#include <cstdint>
#include <string>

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

// What comes before the first entry, and after the last.
void putExportStart(TextOutput& out, const ExportSettings& settings);
void putExportEnd(TextOutput& out, const ExportSettings& settings, long entries);
// One entry; month is its month number, cents its cost, first whether it
// is the first one written.
void putExportEntry(TextOutput& out, const ExportSettings& settings, const LogEntry& entry,
                    int month, std::int32_t cents, bool first);

#pragma once
// `marlek export`: every entry of the log, in log order, as CSV for a
// spreadsheet, JSON for a script, a journal for hledger and ledger, or a
// timeclock file for hledger. Money is each entry's cost in whole cents, as
// the browser shows it, never a price for the reader to round again.

#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "cli/text_output.h"
#include "store/log_file.h"

struct ExportSettings {
    ExportFormat format = ExportFormat::csv;
    std::string account;  // journal: charged; timeclock: timed
    std::string against;  // journal: the other side of each transaction
};

// The settings of line, with each account left out taking its default.
ExportSettings exportSettingsOf(const CommandLine& line);

// What comes before the first entry, and after the last.
void putExportStart(TextOutput& out, const ExportSettings& settings);
void putExportEnd(TextOutput& out, const ExportSettings& settings, long entries);
// One entry; month is its month number, cents its cost, first whether it
// is the first one written.
void putExportEntry(TextOutput& out, const ExportSettings& settings, const LogEntry& entry,
                    int month, std::int32_t cents, bool first);

int runExport(const CommandLine& line);

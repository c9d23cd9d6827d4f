#pragma once
// Marlek's CSV, for a spreadsheet: a header line, then a line an entry, each
// ended by CR LF as RFC 4180 has it; and the same read back by the import,
// the entries with their own rates.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/export_text.h"
#include "cli/import_text.h"
#include "cli/text_output.h"
#include "store/log_entry.h"
#include "store/rate_settings.h"

// Its columns, in order: the header line, and what the import checks it
// against.
inline constexpr std::string_view csvColumns[] = {
    "date", "time", "weekday", "hours", "minutes", "hourly_rate", "surcharge_rate", "cost"};

// A field as RFC 4180 quotes it (in double quotes where it holds a comma, a
// quote or a line end, a quote doubled), a byte past ASCII in UTF-8; inline,
// as it is put for every entry.
inline char* putCsvField(char* at, std::string_view text) {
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

void putCsvStart(TextOutput& out, const ExportSettings& settings);
char* putCsvEntry(char* at, const ExportSettings& settings, const LogEntry& entry, int month,
                  std::int32_t cents, bool first);

// The export read back, its header checked and each line an entry with its
// own rates (rates are not wanted); false, with problem, at the first fault.
bool readCsv(std::string& input, const RateSettings& rates, ImportedEntries& result,
             ImportProblem& problem);

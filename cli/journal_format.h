#pragma once
// A journal for hledger and ledger: a transaction an entry, its cost in
// dollars charged to one account and balanced against another.

#include <cstdint>

#include "cli/export_text.h"
#include "cli/text_output.h"
#include "store/log_entry.h"

// The declarations of its two accounts and of "$", which strict readers want.
void putJournalStart(TextOutput& out, const ExportSettings& settings);
char* putJournalEntry(char* at, const ExportSettings& settings, const LogEntry& entry, int month,
                      std::int32_t cents, bool first);

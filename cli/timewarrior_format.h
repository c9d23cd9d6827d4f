#pragma once
// timewarrior's export (`timew export`), read by the import: a JSON array of
// intervals whose "start" and "end" are UTC times, each stamped in local
// time (TZ) and priced as a recording is.

#include <string>

#include "cli/import_text.h"
#include "store/rate_settings.h"

// The intervals of input, each priced at rates, with their starts in UTC; an
// object without "end" is still open. False, with problem, at the first
// fault. input is changed while it is read (a long one is read in parts over
// several cores, each made an array of its own) and is as it was after.
bool readTimewarrior(std::string& input, const RateSettings& rates, ImportedEntries& result,
                     ImportProblem& problem);

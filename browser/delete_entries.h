#pragma once
// Deleting the selected entries from the log, after a yes/no question.

#include "browser/browser_table.h"

// Asks "ARE YOU SURE? (Y/N)" over the total line. On N the total line's label
// comes back and nothing else changes; on Y the log is rewritten without the
// selected entries, logChanged is set, and done is cleared when entries are
// left so the browser opens again on them. True when the delete went ahead.
bool confirmAndDelete(const BrowserTable& table, bool& done, bool& logChanged);

struct DeleteOutcome {
    int kept = 0;     // lines left in the log
    int missing = 0;  // selected entries no longer in the log (another copy deleted them)
};

// Rewrites the log without the selected entries, under the lock: the log is
// read again as it now stands and exactly the selected lines go, found by
// their content and counted; every other line stays, those recorded since
// the table was loaded included. The kept lines go to SORTFILE.DAT, which
// then takes the log's place; when nothing is kept the log is erased.
DeleteOutcome deleteSelectedEntries(const BrowserTable& table);

#pragma once
// Deleting the selected entries from the log, after a yes/no question.

#include "browser/browser_table.h"

// Asks "ARE YOU SURE? (Y/N)" over the total line. On N the total line's label
// comes back and nothing else changes; on Y the log is rewritten without the
// selected entries (store/log_delete.h), logChanged is set, and done is
// cleared when entries are left so the browser opens again on them. True
// when the delete went ahead.
bool confirmAndDelete(const BrowserTable& table, bool& done, bool& logChanged);

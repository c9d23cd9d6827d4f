#pragma once

#include "store/log_scan.h"

// The log browser opened by F1. done comes back false only after a delete
// that left entries in the log, so the caller opens the browser again on the
// rewritten log; logChanged is set by every confirmed delete. counts are the
// entries of the log's parts as last read (loadBrowserTable).
void runBrowser(bool& done, bool& logChanged, LogCounts& counts);

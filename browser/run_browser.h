#pragma once

// The log browser opened by F1. done comes back false only after a delete
// that left entries in the log, so the caller opens the browser again on the
// rewritten log; logChanged is set by every confirmed delete.
void runBrowser(bool& done, bool& logChanged);

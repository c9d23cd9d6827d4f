#include "browser/run_browser.h"

// Placeholder until the browser lands: reports done at once.
void runBrowser(bool& done, bool& logChanged) {
    done = true;
    (void)logChanged;
}

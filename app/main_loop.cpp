#include "app/main_loop.h"

#include "app/main_screen.h"
#include "app/saved_message.h"
#include "app/time_entry.h"
#include "browser/run_browser.h"
#include "settings/defaults_menu.h"
#include "store/month_total.h"
#include "store/real.h"
#include "store/recorder.h"

void runMainLoop(const ClockStamp& stamp) {
    Real monthTotal = 0;
    // The month total's reading leaves the entries of each part of the log,
    // so that the browser fills its table in one pass.
    LogCounts counts;
    computeMonthTotal(monthTotal, stamp.monthName, stamp.year, counts);
    TimeEntry timeEntry;
    bool logChanged = false;

    do {
        // A delete in the browser changed the log: the total shown must be the
        // rewritten log's. Other ways back keep the total as it was.
        if (logChanged) {
            monthTotal = 0;
            computeMonthTotal(monthTotal, stamp.monthName, stamp.year, counts);
            logChanged = false;
        }
        drawMainScreen(monthTotal);
        editTimeEntry(timeEntry);

        bool done = false;
        switch (timeEntry.end) {
            case FieldEnd::browser:
                // A delete that leaves entries reopens the browser at once on
                // the rewritten log.
                do runBrowser(done, logChanged, counts);
                while (!done);
                break;
            case FieldEnd::defaults:
                do runDefaultsMenu(done);
                while (!done);
                break;
            case FieldEnd::empty: break;
            case FieldEnd::timeTyped:
                recordEntry(stamp, timeEntry.hours, timeEntry.minutes, monthTotal);
                showSavedMessage();
                break;
        }
    } while (timeEntry.end != FieldEnd::empty);
}

#include "store/month_total.h"

#include <utility>
#include <vector>

#include "store/calendar.h"
#include "store/charges.h"
#include "store/config_file.h"
#include "store/data_files.h"
#include "store/file_names.h"
#include "store/log_file.h"
#include "store/log_scan.h"
#include "store/parallel.h"
#include "store/synced_log.h"
#include "store/text_file.h"

namespace {

// The month's entries read over several cores: every line is read and
// checked, only the month's entries are priced, and their charges kept part
// by part so that they can be added in log order.
struct MonthScan {
    LogView view;
    std::string_view monthName;
    std::uint16_t year = 0;
    bool otherMonthsUnread = false;
    WantedMonths wanted;  // the month's own, when the others go unread
    NotAFile notAFile = NotAFile::isNone;
    std::vector<std::vector<std::int32_t>> charges;
};

void readMonthPart(MonthScan& scan, std::size_t index) {
    LogPart& part = scan.view.parts[index];
    LogEntry entry;
    std::int32_t cents = 0;
    std::vector<std::int32_t> found;  // the thread's own, apart from its neighbours'
    for (;;) {
        if (scan.otherMonthsUnread) passLinesOfOtherMonths(part, scan.wanted);
        if (!readPartEntry(part, entry)) break;
        bool counts = entry.year == scan.year && sameMonthName(entry.monthName, scan.monthName);
        if (counts || !chargeCannotOverflow(entry)) {
            if (!entryCentsInRange(entry, cents)) {
                failPart(part, 207, "roundToInteger");
                break;
            }
            if (counts) found.push_back(cents);
        }
    }
    scan.charges[index] = std::move(found);
}

void scanMonth(MonthScan& scan, Real& monthTotal, LogCounts& counts) {
    RateSettings settings = loadRateSettings();
    // A synced log takes in what the other machines' journals hold first.
    foldInJournals(settings);
    std::string path = logPath(settings);
    monthTotal = 0;
    counts = LogCounts{};
    TextFile log;
    if (!openIfPresent(log, path, scan.notAFile)) return;
    openLogView(scan.view, log);
    closeFile(log);
    scan.charges.resize(scan.view.parts.size());
    forEachPart(scan.view.parts.size(), scan.view.threads,
                [&](std::size_t index) { readMonthPart(scan, index); });
    std::size_t parts = partsInLog(scan.view);
    // Lines passed over unread are no entries counted.
    if (!scan.otherMonthsUnread) keepEntryCounts(scan.view, parts, counts);
    closeLogView(scan.view);
    // Each charge is rounded before it is added, one after the other.
    for (std::size_t i = 0; i < parts; ++i)
        for (std::int32_t cents : scan.charges[i]) monthTotal += cents / Real{100};
}

}  // namespace

void computeMonthTotal(Real& monthTotal, std::string_view monthName, std::uint16_t year,
                       LogCounts& counts) {
    MonthScan scan;
    scan.monthName = monthName;
    scan.year = year;
    scanMonth(scan, monthTotal, counts);
}

void computeMonthTotalOfItsLines(Real& monthTotal, std::string_view monthName, std::uint16_t year) {
    MonthScan scan;
    scan.monthName = monthName;
    scan.year = year;
    scan.otherMonthsUnread = true;
    scan.wanted.months = 1u << monthNumber(monthName);
    scan.notAFile = NotAFile::ends;
    LogCounts unused;
    scanMonth(scan, monthTotal, unused);
}

void computeMonthTotal(Real& monthTotal, std::string_view monthName, std::uint16_t year) {
    LogCounts counts;
    computeMonthTotal(monthTotal, monthName, year, counts);
}

#include "store/month_total.h"

#include <utility>
#include <vector>

#include "store/charges.h"
#include "store/config_file.h"
#include "store/log_file.h"
#include "store/log_scan.h"
#include "store/text_file.h"

namespace {

// The month's name compared without a call: most lines are of other months.
bool sameName(const std::string& name, std::string_view wanted) {
    if (name.size() != wanted.size()) return false;
    if (name.size() == 3) return name[0] == wanted[0] && name[1] == wanted[1] && name[2] == wanted[2];
    return name == wanted;
}

}  // namespace

void computeMonthTotal(Real& monthTotal, std::string_view monthName, std::uint16_t year) {
    RateSettings settings = loadRateSettings();
    std::string path = logPath(settings);
    monthTotal = 0;
    if (!fileExists(path)) return;
    LogView view;
    openLogView(view, path);
    // Every line is read and checked, over several cores; only the month's
    // entries are priced, and their charges kept in log order.
    std::vector<std::vector<std::int32_t>> charges(view.parts.size());
    forEachPart(view, [&](std::size_t index) {
        LogPart& part = view.parts[index];
        LogEntry entry;
        std::int32_t cents = 0;
        std::vector<std::int32_t> found;  // the thread's own, apart from its neighbours'
        while (readPartEntry(part, entry)) {
            bool counts = entry.year == year && sameName(entry.monthName, monthName);
            if (!counts && chargeCannotOverflow(entry)) continue;
            if (!entryCentsInRange(entry, cents)) {
                failPart(part, 207, "roundToInteger");
                break;
            }
            if (counts) found.push_back(cents);
        }
        charges[index] = std::move(found);
    });
    std::size_t parts = partsInLog(view);
    closeLogView(view);
    // Each charge is rounded before it is added, one after the other.
    for (std::size_t i = 0; i < parts; ++i)
        for (std::int32_t cents : charges[i]) monthTotal += cents / Real{100};
}

#include "store/month_total.h"

#include "store/charges.h"
#include "store/config_file.h"
#include "store/log_file.h"
#include "store/text_file.h"

void computeMonthTotal(Real& monthTotal, std::string_view monthName, std::uint16_t year) {
    RateSettings settings = loadRateSettings();
    std::string path = logPath(settings);
    monthTotal = 0;
    if (!fileExists(path)) return;
    TextFile file;
    openForReading(file, path);
    LogEntry entry;
    // Every line is read: the newest entries, at the end, belong to the month
    // most often. Each charge is rounded before it is added.
    while (readLogLine(file, entry)) {
        Real charge = roundToCents(entryCharge(entry));
        if (entry.monthName == monthName && entry.year == year) monthTotal += charge;
    }
    closeFile(file);
}

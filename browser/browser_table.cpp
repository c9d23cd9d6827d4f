#include "browser/browser_table.h"

#include "store/charges.h"
#include "store/config_file.h"
#include "store/text_file.h"

BrowserEntry browserEntryFrom(const LogEntry& entry) {
    BrowserEntry result;
    result.hour = entry.hour;
    result.minute = entry.minute;
    result.weekdayName = entry.weekdayName;
    result.day = entry.day;
    result.monthName = entry.monthName;
    result.year = entry.year;
    result.hoursOnLine = entry.hoursOnLine;
    result.minutesOnLine = entry.minutesOnLine;
    result.hourlyRate = entry.hourlyRate;
    result.surchargeRate = entry.surchargeRate;
    result.cost = roundToCents(entryCharge(entry));
    result.selected = false;
    return result;
}

bool loadBrowserTable(BrowserTable& table) {
    table.entries.clear();
    table.entryCount = 0;
    const RateSettings settings = loadRateSettings();
    table.dataDirectory = settings.dataDirectory;
    const std::string path = logPath(settings);
    if (!fileExists(path)) return false;

    TextFile log;
    openForReading(log, path);
    LogEntry entry;
    while (readLogLine(log, entry)) table.entries.push_back(browserEntryFrom(entry));
    closeFile(log);
    table.entryCount = static_cast<int>(table.entries.size());
    return true;
}

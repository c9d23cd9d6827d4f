#include "browser/browser_table.h"

#include <filesystem>
#include <system_error>

#include "store/charges.h"
#include "store/config_file.h"
#include "store/text_file.h"

void setShortName(ShortName& name, std::string_view text) {
    const std::size_t length = text.size() < name.letters.size() ? text.size() : name.letters.size();
    name.letters.fill(' ');
    text.copy(name.letters.data(), length);
    name.length = static_cast<std::uint8_t>(length);
}

BrowserEntry browserEntryFrom(const LogEntry& entry) {
    BrowserEntry result;
    result.hour = entry.hour;
    result.minute = entry.minute;
    setShortName(result.weekdayName, entry.weekdayName);
    result.day = entry.day;
    setShortName(result.monthName, entry.monthName);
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
    // Room for every line at once: a line in the writer's form is at least
    // 55 bytes, so a long log is not copied again and again as it grows.
    // The size is only a hint; the table grows as needed all the same.
    std::error_code sizeUnknown;
    const std::uintmax_t bytes = std::filesystem::file_size(log.path, sizeUnknown);
    if (!sizeUnknown) table.entries.reserve(static_cast<std::size_t>(bytes / 55 + 1));
    LogEntry entry;
    while (readLogLine(log, entry)) table.entries.push_back(browserEntryFrom(entry));
    closeFile(log);
    table.entryCount = static_cast<int>(table.entries.size());
    return true;
}

#include "cli/export_formats.h"

ExportSettings exportSettingsOf(const ExportFormat& format, const std::string& account,
                                const std::string& against) {
    ExportSettings settings;
    settings.format = &format;
    settings.account = account.empty() ? std::string(format.account) : account;
    settings.against = against.empty() ? std::string(format.against) : against;
    return settings;
}

void putExportStart(TextOutput& out, const ExportSettings& settings) {
    if (settings.format->putStart != nullptr) settings.format->putStart(out, settings);
}

void putExportEnd(TextOutput& out, const ExportSettings& settings, long entries) {
    if (settings.format->putEnd != nullptr) settings.format->putEnd(out, entries);
}

void putExportEntry(TextOutput& out, const ExportSettings& settings, const LogEntry& entry,
                    int month, std::int32_t cents, bool first) {
    // Room for the longest line: two rates at their longest, names escaped
    // six bytes a byte, the accounts (the timeclock's twice), and the numbers.
    std::size_t longest = 2 * rateRoom + 6 * (entry.weekdayName.size() + entry.monthName.size()) +
                          2 * settings.account.size() + settings.against.size() + 256;
    char* at = room(out, longest);
    advance(out, settings.format->putEntry(at, settings, entry, month, cents, first));
}

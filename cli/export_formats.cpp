/*
 * Fills in settings from a format's row and the given account names; the row's own writers, where
 * set, then frame the entries.
 */
#include "cli/export_formats.h"

ExportSettings exportSettingsOf(const ExportFormat& format, const std::string& account,
                                const std::string& against) {
    ExportSettings settings;
    // Kept by address, so the row must outlive the settings.
    settings.format = &format;
    settings.account = account.empty() ? std::string(format.account) : account;
    settings.against = against.empty() ? std::string(format.against) : against;
    return settings;
}

void putExportStart(TextOutput& out, const ExportSettings& settings) {
    if (settings.format->putStart != nullptr) settings.format->putStart(out, settings);
}

void putExportEnd(TextOutput& out, const ExportSettings& settings, long entries) {
    // Null for csv, journal and timeclock, which end with their last entry.
    if (settings.format->putEnd != nullptr) settings.format->putEnd(out, entries);
}

#include "store/config_file.h"

#include "store/file_names.h"
#include "store/text_file.h"

namespace {

constexpr const char* configName = "MARLEK.CFG";
// The new contents are written beside the file first, so a save that fails
// leaves the old file whole.
constexpr const char* configTempName = "MARLEK.TMP";

RateSettings readRateSettings(TextFile& file) {
    RateSettings settings;
    settings.hourlyRate = readReal(file);
    skipLine(file);
    settings.surchargeRate = readReal(file);
    skipLine(file);
    settings.dataDirectory = readString(file, 79);
    skipLine(file);
    closeFile(file);
    return settings;
}

void writeRateSettings(const Rewrite& rewrite, const RateSettings& settings) {
    TextFile file;
    createReplacement(file, rewrite, configTempName);
    writeExponent(file, settings.hourlyRate);
    endLine(file);
    writeExponent(file, settings.surchargeRate);
    endLine(file);
    writeText(file, settings.dataDirectory);
    endLine(file);
    replaceFile(file, rewrite);
}

}  // namespace

RateSettings loadRateSettings() {
    if (!fileToRead(configName)) return RateSettings{};
    TextFile file;
    openForReading(file, configName);
    return readRateSettings(file);
}

void saveRateSettings(const RateSettings& settings) {
    Rewrite rewrite;
    beginRewrite(rewrite, configName);
    writeRateSettings(rewrite, settings);
    endRewrite(rewrite);
}

void saveRate(RateField field, Real value) {
    // Under the lock the file is read again, so a rate or a data directory
    // that another copy saved meanwhile is written back as it now stands.
    Rewrite rewrite;
    beginRewrite(rewrite, configName);
    RateSettings settings;
    if (rewrite.exists) {
        TextFile file;
        openForReading(file, rewrite);
        settings = readRateSettings(file);
    }
    (field == RateField::hourly ? settings.hourlyRate : settings.surchargeRate) = value;
    writeRateSettings(rewrite, settings);
    endRewrite(rewrite);
}

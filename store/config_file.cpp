#include "store/config_file.h"

#include "store/text_file.h"

namespace {

constexpr const char* configName = "MARLEK.CFG";
// The new contents are written beside the file first, so a save that fails
// leaves the old file whole.
constexpr const char* configTempName = "MARLEK.TMP";

}  // namespace

RateSettings loadRateSettings() {
    RateSettings settings;
    if (!fileExists(configName)) return settings;
    TextFile file;
    openForReading(file, configName);
    settings.hourlyRate = readReal(file);
    skipLine(file);
    settings.surchargeRate = readReal(file);
    skipLine(file);
    settings.dataDirectory = readString(file, 79);
    skipLine(file);
    closeFile(file);
    return settings;
}

void saveRateSettings(const RateSettings& settings) {
    TextFile file;
    createReplacement(file, configTempName);
    writeExponent(file, settings.hourlyRate);
    endLine(file);
    writeExponent(file, settings.surchargeRate);
    endLine(file);
    writeText(file, settings.dataDirectory);
    endLine(file);
    replaceFile(file, configName);
}

#include "store/config_file.h"

#include "store/data_files.h"
#include "store/file_names.h"
#include "store/text_file.h"

namespace {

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

void writeRateSettings(TextFile& file, const RateSettings& settings) {
    writeExponent(file, settings.hourlyRate);
    endLine(file);
    writeExponent(file, settings.surchargeRate);
    endLine(file);
    writeText(file, settings.dataDirectory);
    endLine(file);
}

}  // namespace

RateSettings loadRateSettings() {
    TextFile file;
    if (!openIfPresent(file, configName)) return RateSettings{};
    return readRateSettings(file);
}

void saveRateSettings(const RateSettings& settings) {
    // The file as it stands is not read: all three lines are written anew.
    Rewrite rewrite;
    beginRewrite(rewrite, configName);
    TextFile file;
    createReplacement(file, rewrite, configTempName);
    writeRateSettings(file, settings);
    replaceFile(file, rewrite);
    endRewrite(rewrite);
}

void saveRate(RateField field, Real value) {
    // Under the lock the file is read again, so a rate or a data directory
    // that another copy saved meanwhile is written back as it now stands.
    rewriteTextFile(
        configName, configTempName, WhenMissing::write,
        [&](const Rewrite& rewrite, TextFile& old, TextFile& file) {
            RateSettings settings;
            if (rewrite.exists) settings = readRateSettings(old);
            (field == RateField::hourly ? settings.hourlyRate : settings.surchargeRate) = value;
            writeRateSettings(file, settings);
            return Rewritten::replaced;
        });
}

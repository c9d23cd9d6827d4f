// loadRateSettings on any bytes in MARLEK.CFG: it either reads three values
// or ends with error 106. Whatever it reads, saveRateSettings writes in the
// file's own form, the next load reads the same settings again, and a
// second save writes the same bytes.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "store/config_file.h"
#include "store/file_faults.h"
#include "store/file_names.h"
#include "store/number_forms.h"
#include "store/text_file.h"
#include "testing/exponent_form.h"

namespace {

// The tolerance is relative to the larger magnitude: 12.5 may come back up to 1.25e-9 away. Two
// zeros pass because the comparison is <=, and a NaN on either side fails it.
bool closeReals(Real a, Real b) {
    return std::fabs(a - b) <= 1e-10 * std::fmax(std::fabs(a), std::fabs(b));
}

// Turns a save's runtime error into a failed property. Refusal is an accepted outcome only for the
// first load; settings that loaded must also save.
void save(const RateSettings& settings) {
    try {
        saveRateSettings(settings);
    } catch (const FuzzRuntimeError& failure) {
        propertyFailed("a save failed: " + failure.location);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzDirectory();
    skipDiskFlushes(true);
    putFuzzFile("MARLEK.CFG", std::string(reinterpret_cast<const char*>(data), size));

    RateSettings settings;
    OpenDescriptors before;
    if (!readOrRefused(before, [&] { settings = loadRateSettings(); })) return 0;
    if (settings.dataDirectory.size() > 79)
        propertyFailed("the data directory is over 79 characters");
    // The directory is written as a line of its own, so a CR or LF inside it would split that line
    // in the saved file; 0x1A is the DOS end-of-text mark.
    if (settings.dataDirectory.find_first_of("\r\n\x1a") != std::string::npos)
        propertyFailed("the data directory holds a line end");

    save(settings);
    std::string saved = fileBytes("MARLEK.CFG");
    std::string expected = exponentForm(settings.hourlyRate) + "\r\n" +
                           exponentForm(settings.surchargeRate) + "\r\n" + settings.dataDirectory +
                           "\r\n";
    if (saved != expected) propertyFailed("the saved file is not in the file's form");
    // The comparison above uses exponentForm on both rates, so a wrong width in that helper would
    // go unnoticed there; the length is therefore checked by itself.
    if (exponentForm(settings.hourlyRate).size() != 17 ||
        exponentForm(settings.surchargeRate).size() != 17)
        propertyFailed("a saved rate is not 17 characters");

    RateSettings again;
    try {
        again = loadRateSettings();
    } catch (const FuzzRuntimeError& failure) {
        propertyFailed("the saved file is refused: " + failure.location);
    }
    // The rates pass through decimal text, which need not keep every bit, so they are compared
    // with a tolerance; the directory must match exactly.
    if (!closeReals(again.hourlyRate, settings.hourlyRate) ||
        !closeReals(again.surchargeRate, settings.surchargeRate) ||
        again.dataDirectory != settings.dataDirectory)
        propertyFailed("a round trip changed the settings");
    // Saves the reread settings, not the first ones: any rounding must settle in one pass, so this
    // comparison is exact.
    save(again);
    if (fileBytes("MARLEK.CFG") != saved) propertyFailed("a second save wrote other bytes");
    if (fileExists("MARLEK.TMP")) propertyFailed("a save left its temporary file");
    return 0;
}

#pragma once
// MARLEK.CFG: hourly rate, surcharge rate and data directory, three lines in
// the current directory.

#include "store/rate_settings.h"

// The file's three values, or the defaults when nothing stands at its name.
// A MARLEK.CFG that is there but cannot be read (a link to nothing, as on a
// disk not mounted, a directory, a FIFO) ends the program with its runtime
// error: rates the user did not mean are never taken for the defaults.
RateSettings loadRateSettings();
// Writes all three lines; a failed save leaves the old file as it was.
void saveRateSettings(const RateSettings& settings);

enum class RateField { hourly, surcharge };
// The rate editor's save: under the lock the file is read again and written
// back with only this rate changed, the other rate and the data directory as
// they now stand.
void saveRate(RateField field, Real value);

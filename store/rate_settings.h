#pragma once
// The three values of MARLEK.CFG (store/config_file.h) as one record: the
// names of the data directory's files (store/data_files.h) are made from it.

#include <string>

#include "store/real.h"

struct RateSettings {
    Real hourlyRate = 12.50;
    Real surchargeRate = 0.30;
    std::string dataDirectory;  // put verbatim in front of the log's file names
};

/*
 * Builds paths by joining a directory text and a fixed file name. No separator is added, so a
 * directory must bring its own "/": with "logs" the log becomes logsMARLEK.DAT in the current
 * directory.
 */
#include "store/data_files.h"

#include "store/file_names.h"

std::string logPath(const RateSettings& settings) { return settings.dataDirectory + logName; }

std::string sortPath(const RateSettings& settings) { return settings.dataDirectory + sortName; }

std::string sessionsPath(const RateSettings& settings) {
    return settings.dataDirectory + sessionsName;
}

std::string sessionsTempPath(const RateSettings& settings) {
    return settings.dataDirectory + sessionsTempName;
}

std::string sortPathBeside(const std::string& path) { return directoryPrefixOf(path) + sortName; }

std::string lockPath(const std::string& directoryPrefix) { return directoryPrefix + lockName; }

#include "store/data_files.h"

#include <gtest/gtest.h>

namespace {

TEST(LogPaths, DirectoryTextIsPutVerbatimInFront) {
    RateSettings settings;
    EXPECT_EQ(logPath(settings), "MARLEK.DAT");
    EXPECT_EQ(sortPath(settings), "SORTFILE.DAT");
    settings.dataDirectory = "logs";  // no separator: a different file
    EXPECT_EQ(logPath(settings), "logsMARLEK.DAT");
    settings.dataDirectory = "/var/logs/";
    EXPECT_EQ(sortPath(settings), "/var/logs/SORTFILE.DAT");
}

// A merge of a log of any name writes its replacement, and takes its lock,
// in that log's own directory.
TEST(LogPaths, AReplacementAndTheLockGoBesideTheFile) {
    EXPECT_EQ(sortPathBeside("OURS"), "SORTFILE.DAT");
    EXPECT_EQ(sortPathBeside("a/b/ours.dat"), "a/b/SORTFILE.DAT");
    EXPECT_EQ(sortPathBeside("/tmp/x"), "/tmp/SORTFILE.DAT");
    EXPECT_EQ(lockPath(""), "MARLEK.LCK");
    EXPECT_EQ(lockPath("data/"), "data/MARLEK.LCK");
}

}  // namespace

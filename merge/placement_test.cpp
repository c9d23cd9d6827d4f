#include "merge/placement.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "store/config_file.h"
#include "store/log_file.h"
#include "store/recorder.h"
#include "testing/example_log_entries.h"
#include "testing/scratch_directory.h"
#include "testing/scratch_directory_test.h"

namespace {

LogEntry entryOf(const ExampleEntry& e) { return logEntryOf(e); }

std::string textOf(const std::vector<LogEntry>& entries) {
    std::string text;
    for (const LogEntry& entry : entries) text += logLineText(entry);
    return text;
}

class PlacementTest : public ScratchDirectoryTest {};

// Where the entries a merge adds go is where the recorder itself puts them,
// one after another: checked against the real recorder on a real log, for
// logs in order, with equal keys, out of order and with months of no name.
TEST_F(PlacementTest, AddedEntriesGoWhereRecordingPutsThem) {
    std::mt19937 random(20261224);
    const std::vector<LogEntry> pool = {
        entryOf({}),
        entryOf({.minutesOnLine = 10}),
        entryOf({.day = 1}),
        entryOf({.weekday = "SAT", .day = 31, .hour = 23, .minute = 0}),
        entryOf({.weekday = "SUN", .day = 1, .month = "FEB", .hour = 10, .minute = 0}),
        entryOf({.weekday = "SUN", .day = 1, .month = "FEB", .hour = 23, .minute = 0}),
        entryOf({.day = 3, .year = 1991}),
        entryOf({.day = 3, .year = 1988}),
        entryOf({.weekday = "MON", .day = 6, .month = "JUL", .hour = 9, .minute = 0}),
        entryOf({.day = 4, .month = "XYZ"}),
    };
    RateSettings settings;
    for (int round = 0; round < 60; ++round) {
        // The last entry of the pool, of a month of no name, only in some rounds.
        const std::size_t choices = round % 3 == 0 ? pool.size() : pool.size() - 1;
        std::uniform_int_distribution<std::size_t> pick(0, choices - 1);
        std::vector<LogEntry> log(static_cast<std::size_t>(round % 7));
        for (LogEntry& entry : log) entry = pool[pick(random)];
        std::vector<LogEntry> added(1 + static_cast<std::size_t>(round % 4));
        for (LogEntry& entry : added) entry = pool[pick(random)];

        removeScratchPath("MARLEK.DAT");
        if (!log.empty()) putFile("MARLEK.DAT", textOf(log));
        for (const LogEntry& entry : added) {
            Real monthTotal = 0;
            recordLogEntry(entry, settings, monthTotal);
        }
        EXPECT_EQ(textOf(recordedInTurn(log, added)), fileBytes("MARLEK.DAT"))
            << "log\n" << textOf(log) << "added\n" << textOf(added);
    }
}

}  // namespace

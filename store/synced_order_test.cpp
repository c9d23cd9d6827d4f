/*
 * Checks how entries of one minute are placed, sorted and recognised as sorted, on small logs
 * whose entries differ in minute, minutes on line or month name. Placing returns pointers into the
 * caller's vectors, so results are turned into the entries' texts before they are compared. The
 * last test runs insertIntoLog on a log file and holds its output against placeInSyncedOrder, so
 * the two ways of placing an entry cannot drift apart unnoticed.
 */
#include "store/synced_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/log_insert.h"
#include "store/text_file.h"
#include "testing/example_log_entries.h"
#include "testing/scratch_directory_test.h"

namespace {

// 3 January 1992 at 14:05 plus `later` minutes, `minutes` on line.
LogEntry at(int later, int minutes) {
    // The sum carries into the hour: later = 60 gives 65, so 15:05, and later = -3 gives 14:02.
    // Below -5 the minute would come out negative.
    return logEntryOf({.hour = 14 + (5 + later) / 60, .minute = (5 + later) % 60, .hoursOnLine = 0,
                       .minutesOnLine = minutes});
}

std::vector<std::string> textsOf(const std::vector<const LogEntry*>& entries) {
    std::vector<std::string> texts;
    for (const LogEntry* entry : entries) texts.push_back(syncedText(*entry));
    return texts;
}

// The pointers lead into entries itself, so the vector must outlive them and must not grow
// meanwhile.
std::vector<const LogEntry*> pointersTo(const std::vector<LogEntry>& entries) {
    std::vector<const LogEntry*> pointers;
    for (const LogEntry& entry : entries) pointers.push_back(&entry);
    return pointers;
}

TEST(SyncedOrder, EntriesOfOneMinuteStandByTheirTextWhateverCameFirst) {
    // Two machines each recorded at 14:05 while apart: folded in either
    // way round, the log is the same.
    const std::vector<LogEntry> ours = {at(0, 30), at(0, 45), at(1, 5)};
    const std::vector<LogEntry> theirs = {at(0, 40), at(0, 7)};
    const std::vector<const LogEntry*> one = placeInSyncedOrder(pointersTo(ours), pointersTo(theirs));
    // The log folded into has to be in text order first: an added entry stops at the first greater
    // text, so in an unsorted minute its place would depend on the old order.
    std::vector<LogEntry> theirsLog = theirs;
    sortWithinMinutes(theirsLog);
    const std::vector<const LogEntry*> other = placeInSyncedOrder(pointersTo(theirsLog), pointersTo(ours));
    EXPECT_EQ(textsOf(one), textsOf(other));
    // 14:05: 30, 40, 45, 7 minutes as text; then 14:06.
    std::vector<std::string> expected = {syncedText(at(0, 30)), syncedText(at(0, 40)), syncedText(at(0, 45)),
                                         syncedText(at(0, 7)), syncedText(at(1, 5))};
    EXPECT_EQ(textsOf(one), expected);
}

TEST(SyncedOrder, LaterMinutesStayAfter) {
    const std::vector<LogEntry> log = {at(0, 9), at(10, 1), at(20, 1)};
    const std::vector<LogEntry> added = {at(15, 1), at(30, 1), at(-3, 1)};
    // The added entries need not be in date order: 14:20 goes before 14:25, 14:35 finds nothing
    // later and goes last, and 14:02 goes to the front.
    const std::vector<const LogEntry*> placed = placeInSyncedOrder(pointersTo(log), pointersTo(added));
    EXPECT_EQ(textsOf(placed), (std::vector<std::string>{syncedText(at(-3, 1)), syncedText(at(0, 9)), syncedText(at(10, 1)),
                                                         syncedText(at(15, 1)), syncedText(at(20, 1)), syncedText(at(30, 1))}));
}

TEST(SyncedOrder, AMonthOfNoNameIsPlacedAsRecorded) {
    LogEntry odd = at(0, 1);
    // One such entry changes the rule for the whole log: by text, 5 would stand before the 9 of
    // its minute, but here it goes last.
    odd.monthName = "XYZ";
    const std::vector<LogEntry> log = {at(0, 9), odd};
    const std::vector<LogEntry> added = {at(0, 5)};
    EXPECT_EQ(textsOf(placeInSyncedOrder(pointersTo(log), pointersTo(added))),
              (std::vector<std::string>{syncedText(at(0, 9)), syncedText(odd), syncedText(at(0, 5))}));
}

TEST(SyncedOrder, SortingWithinMinutesLeavesTheMinutesWhereTheyStand) {
    // 14:10 stands before 14:05 and stays there; within them 9, 10 becomes 10, 9 and 3, 20, 1
    // becomes 1, 20, 3.
    std::vector<LogEntry> log = {at(5, 9), at(5, 10), at(0, 3), at(0, 20), at(0, 1)};
    sortWithinMinutes(log);
    EXPECT_EQ(textsOf(pointersTo(log)), (std::vector<std::string>{syncedText(at(5, 10)), syncedText(at(5, 9)), syncedText(at(0, 1)),
                                                                  syncedText(at(0, 20)), syncedText(at(0, 3))}));
}

TEST(SyncedOrder, ALogInTheSyncedOrderIsToldWithoutSortingIt) {
    LogEntry odd = at(0, 9);
    odd.monthName = "XYZ";
    const std::vector<std::vector<LogEntry>> logs = {
        {},
        {at(0, 1), at(0, 20), at(0, 3), at(5, 10), at(5, 9)},
        {at(5, 9), at(5, 10), at(0, 3), at(0, 20), at(0, 1)},  // minutes out of order, each in order
        {at(0, 20), at(0, 1)},
        {at(0, 1), at(1, 1), at(0, 1)},
        {at(0, 9), odd, at(0, 5)},  // a month of no name parts the minute
        {odd, odd},
    };
    for (const std::vector<LogEntry>& log : logs) {
        std::vector<LogEntry> sorted = log;
        sortWithinMinutes(sorted);
        // The expected answer comes from sorting a copy and comparing texts, so two equal lines,
        // as in the last log, count as in order.
        EXPECT_EQ(inSyncedOrderWithinMinutes(log), textsOf(pointersTo(sorted)) == textsOf(pointersTo(log)))
            << testing::PrintToString(textsOf(pointersTo(log)));
    }
}

using SyncedRecording = ScratchDirectoryTest;

// The recording's own merge, in the synced order, puts the new line where
// the fold-in would.
TEST_F(SyncedRecording, TheRecordingsMergePlacesAsTheFoldIn) {
    const std::vector<LogEntry> log = {at(-1, 2), at(0, 10), at(0, 30), at(0, 5), at(2, 1)};
    for (const LogEntry& entry : {at(0, 20), at(0, 1), at(0, 6), at(0, 50), at(1, 1), at(-2, 1), at(0, 10)}) {
        // Each entry is merged once with either part size, from a log file written anew, and the
        // output must be the same bytes.
        for (std::int64_t partBytes : {std::int64_t{0}, std::int64_t{40}}) {
            std::string bytes;
            for (const LogEntry& line : log) bytes += logLineText(line);
            putFile("MARLEK.DAT", bytes);
            TextFile source;
            openForReading(source, "MARLEK.DAT");
            TextFile sorted;
            createForWriting(sorted, "SORTFILE.DAT");
            Real total = 0;
            insertIntoLog(source, sorted, entry, total, partBytes, true);
            // Closing writes out what still waits in the buffer; before it, the file read back
            // below could be short.
            closeFile(sorted);
            std::string expected;
            for (const LogEntry* placed : placeInSyncedOrder(pointersTo(log), {&entry})) expected += logLineText(*placed);
            EXPECT_EQ(fileBytes("SORTFILE.DAT"), expected) << syncedText(entry) << " in parts of " << partBytes;
        }
    }
}

}  // namespace

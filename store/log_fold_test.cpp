/*
 * Tests foldIntoLog by writing a small MARLEK.DAT, folding entries into it and comparing the
 * resulting bytes. The expected text comes from a plain model that drops, places and prints
 * entries in memory, so a case states its log both as raw text and as parsed entries. Each log is
 * folded with several part sizes, written afresh each time because a fold replaces it. Further
 * tests check that a log the fold refuses, or one that ends the program, keeps its bytes and
 * leaves no SORTFILE.DAT.
 */
#include "store/log_fold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/log_entry.h"
#include "store/file_rewrite.h"
#include "store/synced_order.h"
#include "testing/case_names.h"
#include "testing/example_log_entries.h"
#include "testing/scratch_directory_test.h"

namespace {

// 3 January 1992 at 14:05 plus `later` minutes, `minutes` on line.
LogEntry at(int later, int minutes) {
    // The offset may be negative down to -5: at(-5, 1) gives minute 0, so 14:00. Below that the
    // minute would be negative; from 55 on the hour carries, to 15:00.
    return logEntryOf({.hour = 14 + (5 + later) / 60, .minute = (5 + later) % 60, .hoursOnLine = 0,
                       .minutesOnLine = minutes});
}

std::string linesOf(const std::vector<LogEntry>& entries) {
    std::string text;
    for (const LogEntry& entry : entries) text += logLineText(entry);
    return text;
}

// logEntries must be what log reads as, since the expected text is built from logEntries alone and
// never from log.
struct FoldCase {
    const char* name;
    std::string log;  // as it stands on disk
    std::vector<LogEntry> logEntries;
    std::vector<LogEntry> removed;
    std::vector<LogEntry> added;
};

// What the fold must write: the entries less the removed (the last of each
// value), the added placed in the synced order, every line in the writer's form.
std::string expectedOf(const FoldCase& c, int& removedCount) {
    // One flag for each log entry, by index. A removed value that the log lacks sets no flag, so
    // it doesn't count in removedCount.
    const std::vector<char> gone = lastEqualEntries(c.logEntries, c.removed);
    std::vector<const LogEntry*> kept;
    removedCount = 0;
    for (std::size_t i = 0; i < c.logEntries.size(); ++i) {
        if (gone[i])
            ++removedCount;
        else
            kept.push_back(&c.logEntries[i]);
    }
    // Both lists point into c, so nothing is copied and c must outlive them.
    std::vector<const LogEntry*> added;
    for (const LogEntry& entry : c.added) added.push_back(&entry);
    std::string text;
    for (const LogEntry* entry : placeInSyncedOrder(kept, added)) text += logLineText(*entry);
    return text;
}

std::vector<FoldCase> foldCases() {
    // at(1, 5) and at(1, 50) share a minute, so their line text decides their order; the two at(2,
    // 1) are equal, so removing one must leave the other.
    const std::vector<LogEntry> log = {at(0, 9), at(1, 5), at(1, 50), at(2, 1), at(2, 1), at(9, 3)};
    std::vector<FoldCase> cases = {
        {"added among and around", linesOf(log), log, {}, {at(-5, 1), at(1, 20), at(1, 6), at(5, 5), at(20, 1)}},
        {"removed the last of equal lines", linesOf(log), log, {at(2, 1), at(9, 3)}, {}},
        {"removed and added", linesOf(log), log, {at(1, 5), at(0, 9)}, {at(1, 5), at(3, 3)}},
        {"a value the log lacks removes nothing", linesOf(log), log, {at(4, 4)}, {}},
        {"all removed", linesOf({at(0, 1)}), {at(0, 1)}, {at(0, 1)}, {}},
        {"all removed and one added", linesOf({at(0, 1)}), {at(0, 1)}, {at(0, 1)}, {at(7, 7)}},
        {"no log", "", {}, {}, {at(3, 1), at(1, 1)}},
    };
    // Lines as a hand typed them are written anew in the writer's form.
    FoldCase typed{"lines not in the writer's form", "FRIJAN14 5 3 1992 0 9 12.5 .3\nFRIJAN14 06 3 1992 0 5 12.50 0.30\r\n",
                   {at(0, 9), at(1, 5)}, {}, {at(1, 1), at(1, 9)}};
    // The lines read as 14:05 with 9 minutes and 14:06 with 5, matching the entries. The first
    // ends in a bare line feed.
    cases.push_back(typed);
    // What stands after a Ctrl-Z is no part of the log, and blank lines hold no entry.
    cases.push_back({"a Ctrl-Z ends the log", linesOf({at(0, 9), at(1, 5)}) + "\x1a\r\n" + linesOf({at(2, 1), at(4, 4)}),
                     {at(0, 9), at(1, 5)}, {}, {at(1, 1), at(3, 3)}});
    // Parts are written early only when no line is removed, so the bytes after the Ctrl-Z need a
    // case for each way.
    cases.push_back({"a Ctrl-Z ends the log a line is removed from", linesOf({at(0, 9), at(1, 5), at(1, 7)}) + "\x1a\r\n" + linesOf({at(2, 1), at(4, 4)}),
                     {at(0, 9), at(1, 5), at(1, 7)}, {at(1, 5)}, {at(1, 1), at(3, 3)}});
    // The blank lines between entries take 2 + 4 = 6 bytes, so the lines after them can't simply
    // stay at their old offsets.
    cases.push_back({"blank lines go", linesOf({at(0, 9)}) + "\r\n  \r\n" + linesOf({at(1, 5), at(2, 1)}) + "\r\n",
                     {at(0, 9), at(1, 5), at(2, 1)}, {}, {at(1, 1), at(5, 5)}});
    return cases;
}

struct LogFold : ScratchDirectoryTest, testing::WithParamInterface<FoldCase> {};

TEST_P(LogFold, WritesWhatPlacingOneByOneGives) {
    const FoldCase& c = GetParam();
    int expectedRemoved = 0;
    const std::string expected = expectedOf(c, expectedRemoved);
    for (std::int64_t partBytes : {std::int64_t{0}, std::int64_t{30}, std::int64_t{100}}) {
        SCOPED_TRACE(partBytes);
        // The pass before may have left a log here, so the case without one must delete it.
        if (c.log.empty())
            std::remove("MARLEK.DAT");
        else
            putFile("MARLEK.DAT", c.log);
        Rewrite rewrite;
        beginRewrite(rewrite, "MARLEK.DAT");
        std::vector<const LogEntry*> added;
        for (const LogEntry& entry : c.added) added.push_back(&entry);
        // Starts at -1 so that a fold that never sets the count fails even where 0 is expected.
        int removed = -1;
        ASSERT_TRUE(foldIntoLog(rewrite, RateSettings{}, c.removed, added, removed, partBytes));
        endRewrite(rewrite);
        EXPECT_EQ(fileBytes("MARLEK.DAT"), expected);
        EXPECT_EQ(removed, expectedRemoved);
        // A fold that leaves no entries must leave no file, not an empty one.
        EXPECT_EQ(pathPresent("MARLEK.DAT"), !expected.empty());
        EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sync, LogFold, testing::ValuesIn(foldCases()), CaseName());

using LogFoldRefusal = ScratchDirectoryTest;

// Cut into parts of a line or two, the log is written while it is read.
constexpr std::int64_t partSizes[] = {0, 30};

TEST_F(LogFoldRefusal, ALogOutOfOrderIsLeftToTheCaller) {
    const std::string unknownMonth = linesOf({at(0, 1), at(1, 1)}) + "FRIXYZ14 5 3 1992 0 9 12.5 .3\r\n";
    // The second log goes 14:05, 14:10, 14:05: the disorder shows only at the third line, when
    // small parts before it may already have been handled.
    for (const std::string& log : {linesOf({at(5, 1), at(0, 1)}), linesOf({at(0, 1), at(5, 1), at(0, 2)}), unknownMonth})
        for (std::int64_t partBytes : partSizes) {
            SCOPED_TRACE(partBytes);
            putFile("MARLEK.DAT", log);
            Rewrite rewrite;
            beginRewrite(rewrite, "MARLEK.DAT");
            const LogEntry comer = at(2, 2);
            int removed = 0;
            EXPECT_FALSE(foldIntoLog(rewrite, RateSettings{}, {}, {&comer}, removed, partBytes));
            endRewrite(rewrite);
            EXPECT_EQ(fileBytes("MARLEK.DAT"), log);
            EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
        }
}

TEST_F(LogFoldRefusal, ADamagedLineEnds106WithNothingWritten) {
    // The damaged line is named before a later line out of order.
    const std::string log = linesOf({at(0, 1), at(1, 1)}) + "FRIJAN14 5 3 1992 x 9 12.5 .3\r\n" + linesOf({at(0, 2)});
    for (std::int64_t partBytes : partSizes) {
        SCOPED_TRACE(partBytes);
        putFile("MARLEK.DAT", log);
        const LogEntry comer = at(2, 2);
        // The statement runs in a child process, which takes the lock and exits; the checks below
        // see what it left on disk.
        EXPECT_EXIT(
            {
                Rewrite rewrite;
                beginRewrite(rewrite, "MARLEK.DAT");
                int removed = 0;
                foldIntoLog(rewrite, RateSettings{}, {}, {&comer}, removed, partBytes);
            },
            testing::ExitedWithCode(106), "MARLEK\\.DAT line 3: not a number in the hours field");
        EXPECT_EQ(fileBytes("MARLEK.DAT"), log);
        EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
    }
}

}  // namespace

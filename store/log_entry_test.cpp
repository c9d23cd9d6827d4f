/*
 * Checks that entries are compared by value and not by the text of their lines. Sample lines are
 * written to a scratch file and read back through the whole-log reader, so that parsing is tested
 * along with equality. The entries then go through the plain comparison, the compact form and the
 * hash, and last through a hash table keyed by entry.
 */
#include "store/log_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "store/compact_entry.h"
#include "store/log_entries.h"
#include "store/log_scan.h"
#include "testing/example_log_entries.h"
#include "testing/scratch_directory.h"
#include "testing/scratch_directory_test.h"

namespace {

LogEntry entryOf(const ExampleEntry& e) { return logEntryOf(e); }

// The text must hold readable lines throughout, since a damaged one ends the whole test program
// instead of failing one test.
std::vector<LogEntry> entriesOfText(const std::string& text) {
    putFile("LINES.DAT", text);
    LogView view;
    openLogView(view, "LINES.DAT");
    std::vector<LogEntry> entries;
    readLogEntries(view, entries);
    closeLogView(view);
    return entries;
}

class LogEntryTest : public ScratchDirectoryTest {};

// The line end and the text of the numbers make no difference; every field
// does. The compact form the tables hold tells entries apart alike, and
// equal entries hash alike.
TEST_F(LogEntryTest, EntriesAreTheSameByValue) {
    const std::string line = "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01";
    struct Case {
        std::string other;
        bool same;
    };
    // The unequal cases use the short number form and depart from line in one field each, so a
    // failure points to the field that was not compared.
    const Case cases[] = {
        {line + "\n", true},
        {line + "\r\n", true},
        {"FRIJAN14 05 03 1992 01 30 12.5 0.3\r\n", true},
        {"FRIJAN14 5 3 1992 1 30 1.25E1 .30\n", true},
        {"FRIJAN14 5 3 1992 1 30 12.500000000001 0.3\n", true},  // the writer writes it alike
        {"FRIJAN14 5 3 1992 1 31 12.5 0.3\n", false},
        {"FRIJAN14 5 3 1992 2 30 12.5 0.3\n", false},
        {"FRIJAN14 6 3 1992 1 30 12.5 0.3\n", false},
        {"FRIJAN15 5 3 1992 1 30 12.5 0.3\n", false},
        {"FRIJAN14 5 4 1992 1 30 12.5 0.3\n", false},
        {"FRIJAN14 5 3 1993 1 30 12.5 0.3\n", false},
        {"THUJAN14 5 3 1992 1 30 12.5 0.3\n", false},
        {"FRIFEB14 5 3 1992 1 30 12.5 0.3\n", false},
        {"FRIjan14 5 3 1992 1 30 12.5 0.3\n", false},
        {"FRIJAN14 5 3 1992 1 30 12.51 0.3\n", false},
        {"FRIJAN14 5 3 1992 1 30 12.5 0.31\n", false},
    };
    for (const Case& c : cases) {
        // The first line keeps its CR LF, so a case ending in LF alone is also compared across
        // different line ends.
        const std::vector<LogEntry> entries = entriesOfText(line + "\r\n" + c.other);
        ASSERT_EQ(entries.size(), 2u) << c.other;
        EXPECT_EQ(sameEntry(entries[0], entries[1]), c.same) << c.other;
        EXPECT_EQ(sameEntry(entries[1], entries[0]), c.same) << c.other;
        EXPECT_EQ(sameEntry(compactEntryOf(entries[0]), compactEntryOf(entries[1])), c.same) << c.other;
        // Unequal entries may share a hash: the 12.51 case does, as rates are not hashed. Only
        // equal ones are held to it.
        if (c.same) {
            EXPECT_EQ(EntryHash{}(entries[0]), EntryHash{}(entries[1])) << c.other;
        }
    }
    LogEntry zero = entryOf({.surchargeRate = 0});
    LogEntry negativeZero = entryOf({.surchargeRate = -0.0});
    EXPECT_TRUE(sameEntry(zero, negativeZero));
    EXPECT_TRUE(sameEntry(compactEntryOf(zero), compactEntryOf(negativeZero)));
    // Names shorter than three letters are not the longer names they start.
    LogEntry shortName = entryOf({.weekday = "FR"});
    EXPECT_FALSE(sameEntry(compactEntryOf(shortName), compactEntryOf(entryOf({.weekday = "FR "}))));
    // The way back from the compact form must give the two-letter name again, not one padded to
    // three.
    EXPECT_TRUE(sameEntry(entryFromCompact(compactEntryOf(shortName)), shortName));
}

// A table of entries by value counts each entry once, whatever its line.
TEST_F(LogEntryTest, ATableByValueFindsEqualEntries) {
    const std::vector<LogEntry> entries =
        entriesOfText("FRIJAN14 5 3 1992 1 30 12.5 0.3\r\nFRIJAN14 05 3 1992 1 30 1.25E1 .3\n"
                      "FRIJAN14 5 3 1992 1 31 12.5 0.3\r\n");
    ASSERT_EQ(entries.size(), 3u);
    std::unordered_map<LogEntry, int, EntryHash, SameEntry> counts;
    for (const LogEntry& entry : entries) ++counts[entry];
    EXPECT_EQ(counts.size(), 2u);
    // Indexing with an absent entry would add it with a count of 0, so the size is checked first.
    // The first two lines differ only in how their numbers are written and count together; the
    // third has 31 minutes on line and stands alone.
    EXPECT_EQ(counts[entries[0]], 2);
    EXPECT_EQ(counts[entries[2]], 1);
}

}  // namespace

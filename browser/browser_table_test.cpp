#include "browser/browser_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "store/month_total.h"
#include "testing/scratch_directory_test.h"

namespace {

// A log of 1.2 MB, read in three parts, a blank line and a line in another
// form among its lines.
std::string threePartLog() {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) {
        bytes += "FRIJAN" + std::to_string(i % 24) + " " + std::to_string(i % 60) + " 3 1992 0 " +
                 std::to_string(i % 60) + "  1.2500000000E+01  3.0000000000E-01\r\n";
        if (i == 9000) bytes += "\r\nSATJAN4 5 4 1992 1 2 12.5 0.3\n";
    }
    return bytes;
}

testing::AssertionResult sameTables(const BrowserTable& a, const BrowserTable& b) {
    if (a.entryCount != b.entryCount)
        return testing::AssertionFailure() << a.entryCount << " entries against " << b.entryCount;
    for (int i = 1; i <= a.entryCount; ++i) {
        const CompactEntry& x = entryAt(a, i).entry;
        const CompactEntry& y = entryAt(b, i).entry;
        if (x.hour != y.hour || x.minute != y.minute || x.day != y.day || nameText(x.monthName) != nameText(y.monthName) ||
            x.minutesOnLine != y.minutesOnLine || entryAt(a, i).cost != entryAt(b, i).cost || x.selected)
            return testing::AssertionFailure() << "entry " << i << " differs";
    }
    return testing::AssertionSuccess();
}

class BrowserTableTest : public ScratchDirectoryTest {};

// The counts the month total leaves fill the table in one pass; counts that
// do not fit the file, however they came, are counted afresh: the table is
// always the whole log, never slots left empty.
TEST_F(BrowserTableTest, CountsThatDoNotFitAreCountedAfresh) {
    putFile("MARLEK.DAT", threePartLog());
    BrowserTable counted;
    ASSERT_TRUE(loadBrowserTable(counted));
    ASSERT_EQ(counted.entryCount, 20001);

    Real monthTotal = 0;
    LogCounts fromTotal;
    computeMonthTotal(monthTotal, "JAN", 1992, fromTotal);
    ASSERT_TRUE(fromTotal.known);
    ASSERT_EQ(fromTotal.entries.size(), 3u);

    enum class Spoiled { nothing, movedEntry, entryTooMany, partTooFew, otherFile, unknown };
    const std::pair<const char*, Spoiled> cases[] = {
        {"as the month total left them", Spoiled::nothing},  {"an entry moved to the next part", Spoiled::movedEntry},
        {"one entry too many", Spoiled::entryTooMany},        {"one part too few", Spoiled::partTooFew},
        {"another file's", Spoiled::otherFile},               {"none", Spoiled::unknown},
    };
    for (auto [name, spoiled] : cases) {
        LogCounts counts = fromTotal;
        switch (spoiled) {
            case Spoiled::nothing: break;
            case Spoiled::movedEntry:
                --counts.entries[0];
                ++counts.entries[1];
                break;
            case Spoiled::entryTooMany: ++counts.entries[2]; break;
            case Spoiled::partTooFew: counts.entries.pop_back(); break;
            case Spoiled::otherFile: ++counts.inode; break;
            case Spoiled::unknown: counts = LogCounts{}; break;
        }
        BrowserTable table;
        ASSERT_TRUE(loadBrowserTable(table, counts)) << name;
        EXPECT_TRUE(sameTables(table, counted)) << name;
        // What the load found stays for the next one.
        EXPECT_EQ(counts.entries, fromTotal.entries) << name;
    }
}
}  // namespace

/*
 * Tests the merge of logs held in tables by running its two ways, the walk in step and the count
 * by value, on the same three logs and comparing what they decided as text. Small tables of cases
 * fix the expected counts, corrections and conflicts, and one log out of order checks the fall
 * back to counting. The last test draws many random logs in date order and also walks them as
 * compact entries. Helpers at the top build the entries, the compact tables and the text.
 */
#include "merge/table_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/calendar.h"
#include "store/config_file.h"
#include "store/log_entries.h"
#include "store/log_file.h"
#include "store/log_scan.h"
#include "testing/example_log_entries.h"
#include "testing/scratch_directory.h"
#include "testing/scratch_directory_test.h"

namespace {

LogEntry entryOf(const ExampleEntry& e) { return logEntryOf(e); }

// Comparing text instead of pointers lets two merges agree when one takes an entry from ours and
// the other an equal entry from theirs.
std::string textOf(const std::vector<const LogEntry*>& entries) {
    std::string text;
    for (const LogEntry* entry : entries) text += logLineText(*entry);
    return text;
}

std::string textOf(const std::vector<LogEntry>& entries) {
    std::string text;
    for (const LogEntry& entry : entries) text += logLineText(entry);
    return text;
}

std::string conflictsText(const EntryMerge& merge) {
    std::string text;
    for (const EntryConflict& conflict : merge.conflicts)
        text += "base " + logLineText(conflict.base) + "ours " + textOf(conflict.ours) + "theirs " +
                textOf(conflict.theirs);
    return text;
}

// Everything a merge decided, as text, to compare one way with the other.
std::string mergeText(const EntryMerge& merge) {
    // The headings keep the parts apart, so an entry that moves from removed to added changes the
    // text. walkedInStep is left out, since it differs between the two ways even when they decide
    // alike.
    return "merged\n" + textOf(merge.merged) + "removed\n" + textOf(merge.removed) + "added\n" +
           textOf(merge.added) + "conflicts\n" + conflictsText(merge);
}

// The walk in step over tables of compact entries, by place.
TableMerge walkedCompact(const std::vector<LogEntry>& ours, const std::vector<LogEntry>& base,
                         const std::vector<LogEntry>& theirs) {
    struct Table {
        std::vector<CompactEntry> entries;
        std::vector<Real> keys;
    };
    // The month number is not checked here as mergeEntries checks it, so the logs passed in must
    // have known month names and stand in date order already.
    auto tableOf = [](const std::vector<LogEntry>& entries) {
        Table table;
        for (const LogEntry& entry : entries) {
            table.entries.push_back(compactEntryOf(entry));
            table.keys.push_back(entryChronoKey(entry, monthNumber(entry.monthName)));
        }
        return table;
    };
    // The tables are named so that they outlive the walk, whose sides only point into them. The
    // places it gives are indexes, which hold for the original vectors too, as each table has one
    // entry for each of theirs.
    const Table o = tableOf(ours), b = tableOf(base), t = tableOf(theirs);
    TableMerge merge;
    walkTables(tableSide(o.entries.data(), o.keys.data(), o.entries.size()),
               tableSide(b.entries.data(), b.keys.data(), b.entries.size()),
               tableSide(t.entries.data(), t.keys.data(), t.entries.size()), merge);
    return merge;
}

std::string placesOf(const TableMerge& merge, const std::vector<LogEntry>& ours, const std::vector<LogEntry>& theirs) {
    std::string text;
    for (std::size_t place : merge.merged)
        text += logLineText(place & theirsPlace ? theirs[place & ~theirsPlace] : ours[place]);
    return text;
}

class TableMergeTest : public ScratchDirectoryTest {};

// For an entry held o, b and t times: max(o, t) when neither side has fewer
// than the base, min(o, t) when neither has more, o + t - b otherwise.
TEST_F(TableMergeTest, EqualEntriesAreCounted) {
    struct Case {
        int ours, base, theirs, merged;
    };
    // Worked from the rule above: {3, 1, 2, 3} has no side below the base, so max(3, 2) = 3; {1,
    // 3, 2, 1} has none above it, so min(1, 2) = 1; {2, 1, 0, 1} has one of each, so 2 + 0 - 1 =
    // 1.
    const Case cases[] = {
        {1, 1, 1, 1},
        {2, 1, 1, 2},  // ours added one
        {1, 1, 2, 2},  // theirs added one
        {2, 1, 2, 2},  // the same added on both sides: once
        {3, 1, 2, 3},
        {2, 0, 2, 2},
        {2, 0, 0, 2},
        {0, 0, 1, 1},
        {0, 1, 1, 0},  // a delete holds
        {1, 1, 0, 0},
        {0, 1, 0, 0},
        {0, 2, 1, 0},
        {1, 3, 2, 1},
        {2, 1, 0, 1},  // one added here, one deleted there
        {0, 1, 2, 1},
        {3, 2, 1, 2},
        {1, 2, 3, 2},
    };
    const LogEntry same = entryOf({.day = 2});  // before and after, untouched
    const LogEntry after = entryOf({.day = 4});
    // This entry has to fall between days 2 and 4, or the logs built below would not be in date
    // order.
    const LogEntry counted = entryOf({});
    for (const Case& c : cases) {
        // With zero copies the log holds just the two outer entries, so the walk meets a key that
        // this log lacks.
        auto log = [&](int copies) {
            std::vector<LogEntry> entries{same};
            entries.insert(entries.end(), static_cast<std::size_t>(copies), counted);
            entries.push_back(after);
            return entries;
        };
        const std::vector<LogEntry> ours = log(c.ours), base = log(c.base), theirs = log(c.theirs);
        EntryMerge inStep;
        mergeEntries(ours, base, theirs, inStep);
        // Without this check a fall back to counting would go unseen, and the comparison below
        // would set the count by value against itself.
        EXPECT_TRUE(inStep.walkedInStep);
        EXPECT_EQ(textOf(inStep.merged), textOf(log(c.merged))) << c.ours << c.base << c.theirs;
        // Copies of one entry are either removed or added, not both: {3, 2, 1, 2} removes one and
        // adds none, {0, 0, 1, 1} adds one and removes none.
        EXPECT_EQ(inStep.removed.size(), static_cast<std::size_t>(std::max(0, c.ours - c.merged)));
        EXPECT_EQ(inStep.added.size(), static_cast<std::size_t>(std::max(0, c.merged - c.ours)));
        EXPECT_TRUE(inStep.conflicts.empty());
        EntryMerge byValue;
        mergeEntriesByValue(ours, base, theirs, byValue);
        EXPECT_EQ(mergeText(byValue), mergeText(inStep)) << c.ours << c.base << c.theirs;
    }
}

// A base entry removed on both sides, each side putting a different entry
// of its stamp in its place, is a conflict; both corrections stay.
TEST_F(TableMergeTest, ACorrectionMadeTwoWaysIsAConflict) {
    const LogEntry entry = entryOf({});
    const LogEntry longer = entryOf({.minutesOnLine = 45});
    const LogEntry shorter = entryOf({.minutesOnLine = 15});
    // Has the minutes of shorter, so the rate alone must be enough to make the two differ.
    const LogEntry cheaper = entryOf({.minutesOnLine = 15, .hourlyRate = 9.95});
    const LogEntry otherDay = entryOf({.day = 4, .minutesOnLine = 15});
    const LogEntry first = entryOf({.day = 1});
    struct Case {
        const char* name;
        std::vector<LogEntry> ours, theirs, merged;
        bool conflict;
    };
    // In a conflict case each side holds first and then its correction, because the checks below
    // read the correction at index 1. Where both corrections stay, ours' comes before theirs'.
    const Case cases[] = {
        {"two corrections", {first, longer}, {first, shorter}, {first, longer, shorter}, true},
        {"in rates alone", {first, shorter}, {first, cheaper}, {first, shorter, cheaper}, true},
        {"the same correction", {first, longer}, {first, longer}, {first, longer}, false},
        {"a correction and a delete", {first, longer}, {first}, {first, longer}, false},
        {"a correction and another day", {first, longer}, {first, otherDay}, {first, longer, otherDay}, false},
        {"one side keeps the entry", {first, entry, longer}, {first, shorter}, {first, longer, shorter}, false},
        {"one side corrects more", {first, longer}, {first, longer, shorter}, {first, longer, shorter}, false},
    };
    const std::vector<LogEntry> base{first, entry};
    for (const Case& c : cases) {
        EntryMerge merge;
        mergeEntries(c.ours, base, c.theirs, merge);
        EXPECT_EQ(textOf(merge.merged), textOf(c.merged)) << c.name;
        // Stops the test on a wrong count, since the checks below read conflicts[0], which an
        // empty vector does not have.
        ASSERT_EQ(merge.conflicts.size(), c.conflict ? 1u : 0u) << c.name;
        if (c.conflict) {
            EXPECT_EQ(logLineText(merge.conflicts[0].base), logLineText(entry)) << c.name;
            EXPECT_EQ(textOf(merge.conflicts[0].ours), logLineText(c.ours[1])) << c.name;
            EXPECT_EQ(textOf(merge.conflicts[0].theirs), logLineText(c.theirs[1])) << c.name;
        }
        EntryMerge byValue;
        mergeEntriesByValue(c.ours, base, c.theirs, byValue);
        EXPECT_EQ(mergeText(byValue), mergeText(merge)) << c.name;
    }
}

// A log edited out of order by hand is counted by value, and each added
// entry still goes where recording would put it.
TEST_F(TableMergeTest, ALogOutOfOrderMergesByValue) {
    const LogEntry jan3 = entryOf({}), jan5 = entryOf({.day = 5}), jan1 = entryOf({.day = 1});
    const LogEntry jan4 = entryOf({.day = 4}), jan9 = entryOf({.day = 9});
    const std::vector<LogEntry> base{jan3, jan5, jan1};
    const std::vector<LogEntry> ours{jan3, jan5, jan1, jan9};
    const std::vector<LogEntry> theirs{jan5, jan1, jan4};
    EntryMerge merge;
    // The order test already fails within ours, where jan1 follows jan5, so the merge counts by
    // value. The entries kept from ours stay in their order, and jan1 is not moved to the front.
    mergeEntries(ours, base, theirs, merge);
    EXPECT_FALSE(merge.walkedInStep);
    // jan3 deleted there; jan4 goes before the first later entry, jan5.
    EXPECT_EQ(textOf(merge.merged), textOf(std::vector<LogEntry>{jan4, jan5, jan1, jan9}));
    EXPECT_EQ(textOf(merge.removed), logLineText(jan3));
    EXPECT_EQ(textOf(merge.added), logLineText(jan4));
}

// Logs in date order, with runs of equal stamps, deletes, additions on one
// side or both and corrections: the walk in step decides as counting every
// entry by value does.
TEST_F(TableMergeTest, TheWalkInStepMergesAsCountingByValue) {
    // The fixed seed makes the engine give the same numbers on each run, so a failing round can be
    // met again with the same standard library.
    std::mt19937 random(7);
    // Three days, two hours, two lengths and two rates make 24 entries on six stamps, four to a
    // stamp. So few stamps make equal entries, and different entries of one stamp, come up often.
    std::vector<LogEntry> pool;
    for (int day : {1, 2, 31})
        for (int hour : {8, 21})
            for (int minutes : {10, 40})
                for (double rate : {12.5, 9.95})
                    pool.push_back(entryOf({.day = day, .hour = hour, .minute = 0, .minutesOnLine = minutes,
                                            .hourlyRate = rate}));
    // Its day is lower than that of the entries of the 31st, but it must sort after them, so the
    // month has to count before the day.
    pool.push_back(entryOf({.weekday = "SUN", .day = 1, .month = "FEB", .hour = 8, .minute = 0}));
    // The sort is stable, so entries of one stamp stay in the order they were drawn and their runs
    // come in varied orders.
    auto byKey = [](std::vector<LogEntry>& entries) {
        std::stable_sort(entries.begin(), entries.end(), [](const LogEntry& a, const LogEntry& b) {
            return computeChronoKey(a.year, monthNumber(a.monthName), a.day, a.hour, a.minute) <
                   computeChronoKey(b.year, monthNumber(b.monthName), b.day, b.hour, b.minute);
        });
    };
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    // Makes a side from the base by zero to five changes, each an addition or a removal with even
    // odds. An added entry goes to the end, and the sort then puts it last among those of its
    // stamp.
    auto changed = [&](const std::vector<LogEntry>& base) {
        std::vector<LogEntry> side = base;
        std::uniform_int_distribution<int> what(0, 5);
        for (int change = what(random); change > 0; --change) {
            // An empty side has to take an addition: size() - 1 would wrap round to a huge index,
            // and there is nothing to erase.
            if (side.empty() || what(random) < 3) {
                side.push_back(pool[pick(random)]);
            } else {
                std::uniform_int_distribution<std::size_t> at(0, side.size() - 1);
                side.erase(side.begin() + static_cast<std::ptrdiff_t>(at(random)));
            }
        }
        byKey(side);
        return side;
    };
    int conflicts = 0;
    for (int round = 0; round < 2000; ++round) {
        // The base runs through sizes 0 to 8, so every ninth round merges from an empty base.
        std::vector<LogEntry> base(static_cast<std::size_t>(round % 9));
        for (LogEntry& entry : base) entry = pool[pick(random)];
        byKey(base);
        const std::vector<LogEntry> ours = changed(base);
        // Every fifth round gives both sides the same log, so that changes made alike on both
        // sides are sure to be met.
        const std::vector<LogEntry> theirs = round % 5 == 0 ? ours : changed(base);
        EntryMerge inStep;
        mergeEntries(ours, base, theirs, inStep);
        ASSERT_TRUE(inStep.walkedInStep);
        EntryMerge byValue;
        mergeEntriesByValue(ours, base, theirs, byValue);
        // A failure ends the test at that round and prints its three logs, which are all that is
        // needed to repeat the merge.
        ASSERT_EQ(mergeText(inStep), mergeText(byValue))
            << "base\n" << textOf(base) << "ours\n" << textOf(ours) << "theirs\n" << textOf(theirs);
        // Tables of compact entries, as merge-file holds them, walk alike.
        ASSERT_EQ(placesOf(walkedCompact(ours, base, theirs), ours, theirs), textOf(inStep.merged));
        conflicts += inStep.conflicts.empty() ? 0 : 1;
    }
    // If no round had a conflict, the conflict part of the compared texts would have been empty
    // throughout and shown nothing.
    EXPECT_GT(conflicts, 0);  // the rounds met conflicts too
}

}  // namespace

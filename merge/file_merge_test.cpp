#include "merge/file_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "merge/table_merge.h"
#include "store/log_entries.h"
#include "store/log_scan.h"
#include "testing/example_log_entries.h"
#include "testing/file_fault_test.h"
#include "testing/numbered_log_lines.h"

namespace {

class LogFileMergeTest : public FileFaultTest {
protected:
    int mergeFiles(MergeWay* way = nullptr, const MergeSideNames& names = {}) {
        LogFileMerge merge;
        beginLogFileMerge(merge, "ours", "base", "theirs", names);
        finishLogFileMerge(merge);
        if (way != nullptr) *way = merge.way;
        return static_cast<int>(merge.conflicts.size());
    }
};

std::vector<LogEntry> entriesOfFile(const std::string& name) {
    LogView view;
    openLogView(view, name);
    std::vector<LogEntry> entries;
    readLogEntries(view, entries);
    closeLogView(view);
    return entries;
}

// What merging the three files' entries by value gives, as the log's bytes.
std::string mergedByValue() {
    const std::vector<LogEntry> ours = entriesOfFile("ours"), base = entriesOfFile("base"),
                                theirs = entriesOfFile("theirs");
    EntryMerge merge;
    mergeEntriesByValue(ours, base, theirs, merge);
    std::string text;
    for (const LogEntry* entry : merge.merged) text += logLineText(*entry);
    return text;
}

// The lines kept are copied where they stand in the writer's form, the rest
// written anew: whatever the line ends of the three, the result is the
// writer's.
TEST_F(LogFileMergeTest, TheResultIsInTheWritersForm) {
    struct Case {
        std::string ours, base, theirs, merged;
    };
    const Case cases[] = {
        {numberedLines({1, 2, 5}), numberedLines({1, 2}), numberedLines({1, 2, 3}), numberedLines({1, 2, 3, 5})},
        {typedNumberedLines({1, 2, 5}), typedNumberedLines({1, 2}), typedNumberedLines({1, 2, 3}), numberedLines({1, 2, 3, 5})},
        {numberedLines({1}) + typedNumberedLines({2}) + numberedLines({5, 6}), numberedLines({1, 2, 6}), numberedLines({2, 6}), numberedLines({2, 5, 6})},
        {numberedLines({1, 2}) + "\r\n\r\n" + numberedLines({3}), "", "", numberedLines({1, 2, 3})},
        {numberedLines({1, 2}) + "\x1a" + numberedLines({3}), numberedLines({1}), numberedLines({1, 4}), numberedLines({1, 2, 4})},
        {"", "", typedNumberedLines({7}), numberedLines({7})},
        {numberedLines({4, 1}), numberedLines({4, 1}), numberedLines({4, 1, 2}), numberedLines({2, 4, 1})},
    };
    for (const Case& c : cases) {
        putFile("ours", c.ours);
        putFile("base", c.base);
        putFile("theirs", c.theirs);
        EXPECT_EQ(mergeFiles(), 0);
        EXPECT_EQ(fileBytes("ours"), c.merged) << c.ours;
        EXPECT_EQ(fileBytes("base"), c.base);
        EXPECT_EQ(fileBytes("theirs"), c.theirs);
        EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
    }
}

// Files in date order, out of it, with lines typed by hand and LF line
// ends: the merge of the files is the merge of their entries by value.
TEST_F(LogFileMergeTest, FilesMergeAsTheirEntriesByValue) {
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> pick(1, 12);
    auto log = [&](int lines, bool shuffled) {
        std::vector<int> days;
        for (int i = 0; i < lines; ++i) days.push_back(pick(random));
        if (!shuffled) std::sort(days.begin(), days.end());
        std::string text;
        for (int day : days) text += pick(random) < 4 ? typedNumberedLines({day}) : numberedLines({day});
        return text;
    };
    int inStretches = 0;
    for (int round = 0; round < 120; ++round) {
        putFile("base", log(round % 6, round % 11 == 0));
        putFile("ours", log(round % 5, round % 7 == 0));
        putFile("theirs", log(round % 8, false));
        const std::string expected = mergedByValue();
        MergeWay way = MergeWay::byValue;
        mergeFiles(&way);
        inStretches += way == MergeWay::inStretches ? 1 : 0;
        ASSERT_EQ(fileBytes("ours"), expected) << "round " << round;
    }
    EXPECT_GT(inStretches, 60);
}

// A log long enough to be read in several parts, whose order breaks just
// where a part starts, is merged by value.
TEST_F(LogFileMergeTest, OrderIsCheckedFromPartToPart) {
    // Lines of one length, so that two of them change places without moving
    // any other: day and month on line from 10 to 27, minutes from 10 to 59.
    std::vector<std::string> lines;
    for (int day = 10; day <= 27; ++day)
        for (int hour = 10; hour <= 23; ++hour)
            for (int minute = 10; minute <= 59; ++minute)
                lines.push_back("FRIJAN" + std::to_string(hour) + " " + std::to_string(minute) + " " +
                                std::to_string(day) + " 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n");
    const std::size_t length = lines[0].size();
    std::string text;
    for (const std::string& line : lines) text += line;
    putFile("base", text);
    LogView view;
    openLogView(view, "base");
    ASSERT_GT(view.parts.size(), 1u);
    // The first line that starts in the second part changes places with the
    // one before it.
    const std::size_t first = (static_cast<std::size_t>(view.parts[1].from) + length - 1) / length;
    closeLogView(view);
    std::swap(lines[first], lines[first - 1]);
    text.clear();
    for (const std::string& line : lines) text += line;
    // Theirs corrects the last entry, a file of the same length cut into
    // the same parts.
    std::string corrected = text;
    corrected.replace(corrected.size() - length, length,
                      "FRIJAN23 59 27 1992 1 31  1.2500000000E+01  3.0000000000E-01\r\n");
    putFile("base", text);
    putFile("ours", text);
    putFile("theirs", corrected);
    const std::string expected = mergedByValue();
    MergeWay way = MergeWay::inStretches;
    mergeFiles(&way);
    EXPECT_EQ(way, MergeWay::byValue);
    EXPECT_EQ(fileBytes("ours"), expected);
    EXPECT_EQ(fileBytes("ours"), corrected);

    // In order, the same log is walked in step.
    std::swap(lines[first], lines[first - 1]);
    text.clear();
    for (const std::string& line : lines) text += line;
    for (const char* name : {"base", "ours", "theirs"}) putFile(name, text);
    mergeFiles(&way);
    EXPECT_EQ(way, MergeWay::inStretches);
    EXPECT_EQ(fileBytes("ours"), text);
    // Blank lines are no entries; a Ctrl-Z ends the log, which the tables tell.
    putFile("theirs", text + "\r\n\r\n");
    mergeFiles(&way);
    EXPECT_EQ(way, MergeWay::inStretches);
    EXPECT_EQ(fileBytes("ours"), text);
    putFile("theirs", text + "\x1a" + numberedLines({28}));
    mergeFiles(&way);
    EXPECT_EQ(way, MergeWay::fromTables);
    EXPECT_EQ(fileBytes("ours"), text);
}

// Logs long enough to be cut into stretches, with runs of equal stamps
// (which a cut must not part), deletes, additions and corrections on both
// sides, some lines typed by hand: the stretches merge as counting every
// entry by value does.
TEST_F(LogFileMergeTest, LongLogsMergeInStretchesAsByValue) {
    std::mt19937 random(99);
    for (int round = 0; round < 4; ++round) {
        // Stamps a few minutes apart, three entries of one stamp now and then.
        std::vector<std::string> base;
        for (int i = 0; base.size() < 40000; ++i) {
            const int copies = i % 97 == 0 ? 3 : 1;
            for (int c = 0; c < copies; ++c)
                base.push_back("SATJAN" + std::to_string(i / 60 % 24) + " " + std::to_string(i % 60) + " " +
                               std::to_string(1 + i / 1440 % 28) + " " + std::to_string(1993 + i / 40320) + " 0 " +
                               std::to_string(c + 1) + "  1.2500000000E+01  3.0000000000E-01\r\n");
        }
        auto side = [&](std::mt19937::result_type seed) {
            std::mt19937 pick(seed);
            std::vector<std::string> lines = base;
            for (int change = 0; change < 60; ++change) {
                std::size_t at = pick() % lines.size();
                if (change % 3 == 0) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
                else if (change % 3 == 1) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]);
                else lines[at].replace(lines[at].find("  1.25"), 6, " 12.5 ");
            }
            std::string text;
            for (const std::string& line : lines) text += line;
            return text;
        };
        std::string baseText;
        for (const std::string& line : base) baseText += line;
        putFile("base", baseText);
        putFile("ours", side(random()));
        putFile("theirs", side(random()));
        const std::string expected = mergedByValue();
        MergeWay way = MergeWay::byValue;
        mergeFiles(&way);
        EXPECT_EQ(way, MergeWay::inStretches);
        ASSERT_EQ(fileBytes("ours"), expected) << "round " << round;
    }
}

// Runs of one stamp longer than a side holds room for at first (a hundred
// and more, among single entries), changed on both sides: walked in step as
// counting by value merges them.
TEST_F(LogFileMergeTest, LongRunsOfOneStampMergeInStretchesAsByValue) {
    auto lineOf = [](int day, int minutes) {
        return "SATJAN14 5 " + std::to_string(day) + " 1993 0 " + std::to_string(minutes) +
               "  1.2500000000E+01  3.0000000000E-01\r\n";
    };
    auto logOf = [&](int run, int drop, int extra) {
        std::string text;
        for (int day = 1; day <= 28; ++day) {
            const int copies = day % 9 == 0 ? run : 1;
            for (int c = 0; c < copies; ++c)
                if (c != drop) text += lineOf(day, 1 + c % 50);
            if (day % 9 == 0)
                for (int c = 0; c < extra; ++c) text += lineOf(day, 51 + c);
        }
        return text;
    };
    putFile("base", logOf(150, -1, 0));
    putFile("ours", logOf(150, 7, 2));
    putFile("theirs", logOf(130, -1, 3));
    const std::string expected = mergedByValue();
    MergeWay way = MergeWay::byValue;
    mergeFiles(&way);
    EXPECT_EQ(way, MergeWay::inStretches);
    EXPECT_EQ(fileBytes("ours"), expected);
}

TEST_F(LogFileMergeTest, ADamagedLineInAnyOfTheThreeWritesNothing) {
    const std::string bad = numberedLines({1}) + "FRIJAN14 5 2 1992 0 2 12.5\r\n";
    const char* const names[] = {"ours", "base", "theirs"};
    for (const char* damaged : names) {
        for (const char* name : names) putFile(name, std::string(name) == damaged ? bad : numberedLines({1, 3}));
        EXPECT_EXIT(
            {
                mergeFiles();
                std::exit(0);
            },
            testing::ExitedWithCode(106),
            "^marlek: " + std::string(damaged) + " line 2: nothing in the surcharge rate field\n$");
        EXPECT_EQ(fileBytes("ours"), std::string("ours") == damaged ? bad : numberedLines({1, 3}));
        EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
    }
}

// A line whose date cannot be told, deep in a long log, ends the merge
// whichever way it would go (the three in date order walked in step, a
// Ctrl-Z in one read into tables, one out of order merged by value): 106,
// the side named as the caller names it, nothing written.
TEST_F(LogFileMergeTest, ADateThatCannotBeToldInAnyOfTheThreeWritesNothing) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40000; ++i)
        lines.push_back("SATJAN" + std::to_string(i / 60 % 24) + " " + std::to_string(i % 60) + " " +
                        std::to_string(1 + i / 1440 % 28) + " " + std::to_string(1993 + i / 40320) +
                        " 0 5  1.2500000000E+01  3.0000000000E-01\r\n");
    auto textOf = [](const std::vector<std::string>& some) {
        std::string text;
        for (const std::string& line : some) text += line;
        return text;
    };
    const std::string good = textOf(lines);
    // Line 30001, 20:00 on 21 January, as 19:60: still in date order.
    const std::size_t at = 30000;
    ASSERT_EQ(lines[at].substr(0, 11), "SATJAN20 0 ");
    std::vector<std::string> damagedLines = lines;
    damagedLines[at].replace(0, 11, "SATJAN19 60 ");
    const std::string damaged = textOf(damagedLines);
    std::vector<std::string> swapped = lines;
    std::swap(swapped[100], swapped[101]);
    struct Way {
        const char* name;
        std::string other;  // the two sides not damaged
        MergeWay way;
    };
    const Way ways[] = {
        {"in date order", good, MergeWay::inStretches},
        {"a Ctrl-Z", good + "\x1a", MergeWay::fromTables},
        {"out of order", textOf(swapped), MergeWay::byValue},
    };
    const char* const names[] = {"ours", "base", "theirs"};
    const MergeSideNames sideNames = {"ours of data/MARLEK.DAT", "base of data/MARLEK.DAT",
                                      "theirs of data/MARLEK.DAT"};
    for (const Way& w : ways) {
        for (const char* name : names) putFile(name, w.other);
        MergeWay way = MergeWay::byValue;
        mergeFiles(&way);
        ASSERT_EQ(way, w.way) << w.name;
        for (const char* side : names) {
            for (const char* name : names) putFile(name, std::string(name) == side ? damaged : w.other);
            EXPECT_EXIT(
                {
                    mergeFiles(nullptr, sideNames);
                    std::exit(0);
                },
                testing::ExitedWithCode(106),
                "^marlek: " + std::string(side) +
                    " of data/MARLEK.DAT line 30001: not a minute of the hour in the minute field\n$")
                << w.name << ", " << side;
            for (const char* name : names)
                EXPECT_EQ(fileBytes(name), std::string(name) == side ? damaged : w.other) << w.name << ", " << side;
            EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
        }
    }
}

TEST_F(LogFileMergeTest, AFailedOperationLeavesEveryFileAsItWas) {
    const std::string ours = typedNumberedLines({1, 2, 4});
    const std::string merged = numberedLines({2, 3, 4});
    auto lay = [&] {
        putFile("ours", ours);
        putFile("base", numberedLines({1, 2}));
        putFile("theirs", numberedLines({2, 3}));
    };
    lay();
    const int operations = fileOperationsOf([&] { mergeFiles(); });
    ASSERT_EQ(fileBytes("ours"), merged);
    EXPECT_EXIT(
        {
            lay();
            putFile("theirs", "");
            removeScratchPath("theirs");
            mergeFiles();
            std::exit(0);
        },
        testing::ExitedWithCode(2), "Runtime error 002 at openForReading theirs");
    sweepFileFaults(operations, {EIO, 162, "Runtime error 162 at "}, lay, [&] { mergeFiles(); }, [&](int n) {
        const std::string now = fileBytes("ours");
        EXPECT_TRUE(now == ours || now == merged) << "operation " << n;
        EXPECT_EQ(fileBytes("base"), numberedLines({1, 2}));
        EXPECT_EQ(fileBytes("theirs"), numberedLines({2, 3}));
        EXPECT_FALSE(pathPresent("SORTFILE.DAT")) << "operation " << n;
    });
}

}  // namespace

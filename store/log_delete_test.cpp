#include "store/log_delete.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/text_file.h"
#include "testing/case_names.h"
#include "testing/example_log_entries.h"
#include "testing/file_fault_test.h"

namespace {

// Log line n in the writer's own form: day n of January 1992 at 14:05 at the
// default rates, n minutes on line.
std::string logLine(int n) { return logLineOf({.day = n, .hoursOnLine = 0, .minutesOnLine = n}); }

std::string linesOf(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += logLine(n);
    return text;
}

// The entries of the log at path as a reader sees them, first to last.
std::vector<LogEntry> entriesOf(const std::string& path) {
    TextFile file;
    openForReading(file, path);
    std::vector<LogEntry> entries;
    LogEntry entry;
    while (readLogLine(file, entry)) entries.push_back(entry);
    closeFile(file);
    return entries;
}

// Entries first to last (1-based) of those read.
EntriesToDelete run(const std::vector<LogEntry>& entries, int first, int last) {
    EntriesToDelete chosen;
    for (int i = first; i <= last; ++i) addEntryToDelete(chosen, entries[static_cast<std::size_t>(i - 1)]);
    return chosen;
}

class LogDeleteTest : public FileFaultTest {
protected:
    // Writes the log, reads it back and chooses entries first to last.
    EntriesToDelete loaded(const std::string& bytes, int first, int last) {
        putFile("MARLEK.DAT", bytes);
        return run(entriesOf("MARLEK.DAT"), first, last);
    }
};

TEST_F(LogDeleteTest, KeepsTheOtherLinesInOrder) {
    EXPECT_EQ(deleteLogEntries(loaded(linesOf({1, 2, 3, 4, 5, 6, 7, 8}), 3, 5), "").kept, 5);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 2, 6, 7, 8}));
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));
}

// Kept lines are written anew by the line writer: a line typed by hand comes
// back in the writer's form, blank lines are gone, and a line feed alone
// ends a line as well as CR LF does.
TEST_F(LogDeleteTest, KeptLinesComeBackInTheWritersForm) {
    const std::string bytes = logLine(1) + "\r\n" + "FRIJAN14 05 02 1992 00 2 12.5 0.3\n" +
                              logLine(3) + "   \r\n" + logLine(4);
    putFile("MARLEK.DAT", bytes);
    const std::vector<LogEntry> entries = entriesOf("MARLEK.DAT");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(deleteLogEntries(run(entries, 3, 3), "").kept, 3);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 2, 4}));
}

TEST_F(LogDeleteTest, FirstAndLastEntries) {
    putFile("MARLEK.DAT", linesOf({1, 2, 3}));
    const std::vector<LogEntry> entries = entriesOf("MARLEK.DAT");
    EntriesToDelete chosen = run(entries, 1, 1);
    addEntryToDelete(chosen, entries[2]);
    EXPECT_EQ(deleteLogEntries(chosen, "").kept, 1);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({2}));
}

TEST_F(LogDeleteTest, DeletingEveryEntryRemovesTheLog) {
    // A SORTFILE.DAT left by an earlier failure goes as well.
    putFile("SORTFILE.DAT", logLine(9));
    EXPECT_EQ(deleteLogEntries(loaded(linesOf({1, 2, 3}), 1, 3), "").kept, 0);
    EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT"));
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));
}

TEST_F(LogDeleteTest, InTheDataDirectoryUnderTheLogsOwnName) {
    std::filesystem::create_directory("data");
    putFile("data/Marlek.dat", linesOf({1, 2, 3, 4}));
    const std::vector<LogEntry> entries = entriesOf("data/Marlek.dat");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(deleteLogEntries(run(entries, 2, 3), "data/").kept, 2);
    EXPECT_EQ(fileBytes("data/Marlek.dat"), linesOf({1, 4}));
    EXPECT_FALSE(std::filesystem::exists("data/MARLEK.DAT"));
    EXPECT_FALSE(std::filesystem::exists("data/SORTFILE.DAT"));
    EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT"));
}

// Through a symbolic link the file it names is rewritten, beside itself; a
// delete of every entry leaves that file empty, so the link stays a link.
TEST_F(LogDeleteTest, ALinkedLogStaysLinked) {
    std::filesystem::create_directory("real");
    putFile("real/MARLEK.DAT", linesOf({1, 2, 3}));
    std::filesystem::create_symlink("real/MARLEK.DAT", "MARLEK.DAT");
    EXPECT_EQ(deleteLogEntries(run(entriesOf("MARLEK.DAT"), 2, 2), "").kept, 2);
    EXPECT_EQ(fileBytes("real/MARLEK.DAT"), linesOf({1, 3}));
    EXPECT_EQ(deleteLogEntries(run(entriesOf("MARLEK.DAT"), 1, 2), "").kept, 0);
    EXPECT_TRUE(std::filesystem::is_symlink("MARLEK.DAT"));
    EXPECT_EQ(fileBytes("real/MARLEK.DAT"), "");
    EXPECT_FALSE(std::filesystem::exists("real/SORTFILE.DAT"));
}

// The delete acts on the log as it now is. Another copy recorded a line in
// the middle and deleted one of the chosen lines meanwhile: the rest of the
// choice goes, the new line stays.
TEST_F(LogDeleteTest, ActsOnTheLogAsItNowIs) {
    EntriesToDelete chosen = loaded(linesOf({1, 2, 3, 4, 5}), 2, 4);
    putFile("MARLEK.DAT", linesOf({1, 2, 9, 4, 5}));
    DeleteOutcome outcome = deleteLogEntries(chosen, "");
    EXPECT_EQ(outcome.kept, 3);
    EXPECT_EQ(outcome.missing, 1);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 9, 5}));
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));
}

// Identical lines are counted: one of two chosen leaves the other.
TEST_F(LogDeleteTest, IdenticalLinesAreCounted) {
    EXPECT_EQ(deleteLogEntries(loaded(linesOf({1, 2, 2, 2, 3}), 3, 4), "").kept, 3);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 2, 3}));
}

// Every chosen line gone already, or the whole log: nothing else changes.
TEST_F(LogDeleteTest, AChoiceDeletedMeanwhileLeavesTheRest) {
    EntriesToDelete chosen = loaded(linesOf({1, 2, 3}), 2, 2);
    putFile("MARLEK.DAT", linesOf({1, 3, 4}));
    DeleteOutcome outcome = deleteLogEntries(chosen, "");
    EXPECT_EQ(outcome.kept, 3);
    EXPECT_EQ(outcome.missing, 1);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 3, 4}));
    std::filesystem::remove("MARLEK.DAT");
    EXPECT_EQ(deleteLogEntries(chosen, "").missing, 1);
    EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT"));
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));
}

// The command line's choices, made in the log as it stands: the removed
// entries come back in log order, and the rest of the log is as the line
// writer would write it.
struct ChoiceCase {
    const char* name;
    DeleteSelection selection;
    std::vector<int> removed;  // day numbers of the entries removed
    std::string after;
};

DeleteSelection stampAt(int day, int minutesOnLine = -1) {
    DeleteSelection selection;
    selection.choice = DeleteChoice::stamp;
    selection.year = 1992;
    selection.month = 1;
    selection.day = day;
    selection.hour = 14;
    selection.minute = 5;
    selection.minutesOnLine = minutesOnLine;
    return selection;
}

DeleteSelection datesFrom(CalendarDate from, CalendarDate to) {
    DeleteSelection selection;
    selection.choice = DeleteChoice::dates;
    selection.from = from;
    selection.to = to;
    return selection;
}

TEST_F(LogDeleteTest, TheCommandLinesChoices) {
    // Day 2 twice, equal; day 3 typed by hand with a line feed alone.
    const std::string hand = "FRIJAN14 05 03 1992 00 3 12.5 0.3\n";
    const std::string before = linesOf({1, 2, 2}) + hand + "\r\n" + linesOf({4, 5});
    DeleteSelection last;
    last.choice = DeleteChoice::last;
    const ChoiceCase cases[] = {
        {"last", last, {5}, linesOf({1, 2, 2, 3, 4})},
        {"a stamp", stampAt(2), {2, 2}, linesOf({1, 3, 4, 5})},
        {"a stamp and its time", stampAt(3, 3), {3}, linesOf({1, 2, 2, 4, 5})},
        {"a stamp, another time", stampAt(3, 4), {}, linesOf({1, 2, 2, 3, 4, 5})},
        {"dates", datesFrom({1992, 1, 2}, {1992, 1, 4}), {2, 2, 3, 4}, linesOf({1, 5})},
        {"no date", datesFrom({1993, 1, 1}, {1993, 12, 31}), {}, linesOf({1, 2, 2, 3, 4, 5})},
        {"every date", datesFrom({1992, 1, 1}, {1992, 1, 31}), {1, 2, 2, 3, 4, 5}, ""},
    };
    for (const ChoiceCase& c : cases) {
        putFile("MARLEK.DAT", before);
        LogDeletion deletion;
        beginLogDeletion(deletion, c.selection, "");
        std::vector<int> removed;
        for (const LogEntry& entry : deletion.removed) removed.push_back(entry.day);
        EXPECT_EQ(removed, c.removed) << c.name;
        EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT")) << c.name << ": nothing written before the commit";
        EXPECT_EQ(fileBytes("MARLEK.DAT"), before) << c.name;
        commitLogDeletion(deletion);
        endLogDeletion(deletion);
        EXPECT_EQ(deletion.outcome.kept, 6 - static_cast<int>(c.removed.size())) << c.name;
        if (c.after.empty()) {
            EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT")) << c.name;
        } else {
            EXPECT_EQ(fileBytes("MARLEK.DAT"), c.after) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT")) << c.name;
    }
}

// The latest entry is the latest stamp, whatever its place in a log put out
// of order by hand; of two equal ones, the later goes.
TEST_F(LogDeleteTest, TheLatestEntry) {
    DeleteSelection last;
    last.choice = DeleteChoice::last;
    const struct {
        std::vector<int> before;
        std::vector<int> after;
    } cases[] = {
        {{1, 5, 2}, {1, 2}},
        {{5, 1, 5, 2}, {5, 1, 2}},
        {{3}, {}},
    };
    for (const auto& c : cases) {
        putFile("MARLEK.DAT", linesOf(c.before));
        LogDeletion deletion;
        beginLogDeletion(deletion, last, "");
        ASSERT_EQ(deletion.removed.size(), 1u);
        commitLogDeletion(deletion);
        endLogDeletion(deletion);
        EXPECT_EQ(pathPresent("MARLEK.DAT") ? fileBytes("MARLEK.DAT") : "", linesOf(c.after));
    }
    putFile("MARLEK.DAT", "\r\n");
    LogDeletion none;
    beginLogDeletion(none, last, "");
    EXPECT_TRUE(none.removed.empty());
    endLogDeletion(none);
}

// The last entry of a log read in several parts, the last parts holding
// nothing but blank lines: that entry goes, and every other line stays where
// it stood, copied as bytes.
TEST_F(LogDeleteTest, TheLastEntryOfALongLog) {
    std::string before;
    for (int i = 0; i < 30000; ++i) before += logLine(1 + i % 28);
    const std::string kept = before;
    before += logLine(29) + std::string(3 << 19, ' ') + "\r\n";
    putFile("MARLEK.DAT", before);
    DeleteSelection last;
    last.choice = DeleteChoice::last;
    LogDeletion deletion;
    beginLogDeletion(deletion, last, "");
    ASSERT_GT(deletion.view.parts.size(), 3u);
    ASSERT_EQ(deletion.removed.size(), 1u);
    EXPECT_EQ(deletion.removed[0].day, 29);
    commitLogDeletion(deletion);
    endLogDeletion(deletion);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), kept);
}

// A dry run finds the same lines and takes no lock: it creates nothing.
TEST_F(LogDeleteTest, ADryRunCreatesNothing) {
    putFile("MARLEK.DAT", linesOf({1, 2, 3}));
    DeleteSelection last;
    last.choice = DeleteChoice::last;
    LogDeletion deletion;
    beginLogDeletion(deletion, last, "", true);
    ASSERT_EQ(deletion.removed.size(), 1u);
    EXPECT_EQ(deletion.removed[0].day, 3);
    endLogDeletion(deletion);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), linesOf({1, 2, 3}));
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(".")) names.push_back(item.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"MARLEK.DAT"});
}

// The command line's choices want every date told: a month of no name ends
// with 106 and the line, and nothing is written. The browser's choice by
// content leaves such a line as it leaves any other.
TEST_F(LogDeleteTest, ADateThatCannotBeToldEndsTheCommandLinesChoices) {
    const std::string before = linesOf({1, 2}) + "FRIJAX14 5 3 1992 0 3  1.2500000000E+01  3.0000000000E-01\r\n";
    putFile("MARLEK.DAT", before);
    EXPECT_EXIT(
        {
            DeleteSelection last;
            last.choice = DeleteChoice::last;
            LogDeletion deletion;
            beginLogDeletion(deletion, last, "");
            std::exit(0);
        },
        testing::ExitedWithCode(106), "MARLEK.DAT line 3: not a month name in the month field");
    EXPECT_EQ(fileBytes("MARLEK.DAT"), before);
    EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT"));
    EXPECT_EQ(deleteLogEntries(run(entriesOf("MARLEK.DAT"), 1, 1), "").kept, 2);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), before.substr(logLine(1).size()));
}

// Every file operation of a delete fails in turn. Up to the rename the log
// stays byte for byte as it was; after it (the directory's flush) the new
// log is in place. Either way the program ends with the error's number and
// leaves no SORTFILE.DAT behind.
struct SweepCase {
    const char* name;
    int first;
    int last;
    std::vector<int> kept;
};

class LogDeleteFaultSweepTest : public LogDeleteTest,
                                public testing::WithParamInterface<SweepCase> {};

TEST_P(LogDeleteFaultSweepTest, LogIsOldOrNewNeverLost) {
    const SweepCase& c = GetParam();
    const std::string before = linesOf({1, 2, 3, 4, 5, 6});
    const std::string after = linesOf(c.kept);
    const EntriesToDelete chosen = loaded(before, c.first, c.last);

    // A clean run first, to count the operations.
    const int operations = fileOperationsOf([&] { deleteLogEntries(chosen, ""); });
    ASSERT_GT(operations, 0);
    // The commit point: for a rewrite the rename, followed by the three
    // operations that flush the directory; for a delete of all, the erase
    // of the log, the last operation.
    const int afterCommit = c.kept.empty() ? 0 : 3;

    sweepFileFaults(
        operations, {EIO, 162, "Runtime error 162 at "},
        [&] {
            putFile("MARLEK.DAT", before);
            std::filesystem::remove("SORTFILE.DAT");
        },
        [&] { deleteLogEntries(chosen, ""); },
        [&](int n) {
            EXPECT_FALSE(std::filesystem::exists("SORTFILE.DAT")) << "operation " << n;
            if (n <= operations - afterCommit) {
                EXPECT_EQ(fileBytes("MARLEK.DAT"), before) << "operation " << n;
            } else if (c.kept.empty()) {
                EXPECT_FALSE(std::filesystem::exists("MARLEK.DAT")) << "operation " << n;
            } else {
                EXPECT_EQ(fileBytes("MARLEK.DAT"), after) << "operation " << n;
            }
        });
}

INSTANTIATE_TEST_SUITE_P(
    Deletes, LogDeleteFaultSweepTest,
    testing::Values(SweepCase{"SomeKept", 2, 4, {1, 5, 6}}, SweepCase{"NoneKept", 1, 6, {}}),
    CaseName());

}  // namespace

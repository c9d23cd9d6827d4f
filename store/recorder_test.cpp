#include "store/recorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "console/screen.h"
#include "store/number_forms.h"
#include "store/text_file.h"
#include "testing/example_log_entries.h"
#include "testing/file_fault_test.h"
#include "testing/screen_cells.h"

namespace {

// The start-up of every recording here: Friday 3 January 1992, 14:05.
ClockStamp startUp() { return clockStampOf({}); }

const std::string defaultRates = " 1.2500000000E+01  3.0000000000E-01";

std::string line(const std::string& names, int hour, int minute, int day, int year, int hours,
                 int minutes, const std::string& rates = defaultRates) {
    return names + std::to_string(hour) + " " + std::to_string(minute) + " " + std::to_string(day) +
           " " + std::to_string(year) + " " + std::to_string(hours) + " " + std::to_string(minutes) +
           " " + rates + "\r\n";
}

class RecorderTest : public FileFaultTest {
protected:
    void SetUp() override {
        FileFaultTest::SetUp();
        resetScreen();
    }

    void record(int hours, int minutes, const ClockStamp& stamp = startUp()) {
        recordEntry(stamp, hours, minutes, monthTotal);
    }

    Real monthTotal = -1;
};

TEST_F(RecorderTest, TheFirstRecordingCreatesTheLog) {
    record(1, 30);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n");
    EXPECT_EQ(moneyForm(monthTotal), "  19.20");
    EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
    EXPECT_FALSE(pathPresent("MARLEK.CFG"));
}

TEST_F(RecorderTest, TheTimeOnLineIsRecordedAsGiven) {
    const std::pair<int, int> cases[] = {{0, 7}, {0, 0}, {0, 45}, {1, 23}, {12, 34}, {99, 99}};
    std::string expected;
    for (auto [hours, minutes] : cases) {
        record(hours, minutes);
        expected += line("FRIJAN", 14, 5, 3, 1992, hours, minutes);
    }
    // Equal keys: each new entry after the ones before it.
    EXPECT_EQ(fileBytes("MARLEK.DAT"), expected);
}

TEST_F(RecorderTest, RatesAndDirectoryComeFromTheConfiguration) {
    std::filesystem::create_directory("logs");
    putFile("marlek.cfg", "20\r\n1.5\r\nlogs/\r\n");
    record(2, 0);
    EXPECT_EQ(fileBytes("logs/MARLEK.DAT"), line("FRIJAN", 14, 5, 3, 1992, 2, 0, " 2.0000000000E+01  1.5000000000E+00"));
    EXPECT_EQ(moneyForm(monthTotal), "  43.00");
    EXPECT_FALSE(pathPresent("MARLEK.DAT"));
}

TEST_F(RecorderTest, RecordingLeavesTheScreenAlone) {
    std::filesystem::create_directory("logs");
    putFile("MARLEK.CFG", "20\r\n1.5\r\nlogs/\r\n");
    putFile("logs/MARLEK.DAT", line("SATJAN", 8, 0, 4, 1992, 2, 0));
    RateSettings rates;  // the entry's own rates, not the file's
    recordLogEntry(makeLogEntry(startUp(), 1, 75, rates), loadRateSettings(), monthTotal);
    EXPECT_EQ(fileBytes("logs/MARLEK.DAT"),
              line("FRIJAN", 14, 5, 3, 1992, 1, 75) + line("SATJAN", 8, 0, 4, 1992, 2, 0));
    EXPECT_EQ(moneyForm(monthTotal), "  54.40");
    // The main screen's recording, at the file's rates: 30 minutes at 21.50.
    record(0, 30);
    EXPECT_EQ(moneyForm(monthTotal), "  65.15");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, 1);
}

TEST_F(RecorderTest, TheNewEntryGoesBeforeTheFirstLaterLine) {
    const std::string before = line("THUJAN", 9, 0, 2, 1992, 1, 0);
    const std::string same = line("FRIJAN", 14, 5, 3, 1992, 0, 10);
    const std::string after = line("SATJAN", 8, 0, 4, 1992, 2, 0);
    const std::string newLine = line("FRIJAN", 14, 5, 3, 1992, 1, 30);
    struct Case {
        std::string log;
        std::string expected;
    } cases[] = {
        {before + after, before + newLine + after},
        {before, before + newLine},
        {after, newLine + after},
        {before + same + after, before + same + newLine + after},
        // A line dated after the start-up, then older ones: the new entry goes
        // before the first later line and the rest keep their order.
        {before + after + before, before + newLine + after + before},
        // A year before 1989 sorts before, not after, the present.
        {line("FRIJAN", 9, 0, 1, 1988, 1, 0) + after, line("FRIJAN", 9, 0, 1, 1988, 1, 0) + newLine + after},
        // An unknown month takes the month of the line before: 4 "???" 1992
        // read as 4 January, later than the new entry.
        {before + line("SAT???", 8, 0, 4, 1992, 2, 0), before + newLine + line("SAT???", 8, 0, 4, 1992, 2, 0)},
        // Read as 2 February (the month of the line before), later.
        {line("SUNFEB", 9, 0, 2, 1991, 1, 0) + line("MONxyz", 9, 0, 2, 1992, 1, 0),
         line("SUNFEB", 9, 0, 2, 1991, 1, 0) + newLine + line("MONxyz", 9, 0, 2, 1992, 1, 0)},
        // For the first line the new entry's month stands in: 2 "xyz" 1992
        // is 2 January, earlier.
        {line("MONxyz", 9, 0, 2, 1992, 1, 0), line("MONxyz", 9, 0, 2, 1992, 1, 0) + newLine},
        {"", newLine},
        {"\r\n" + before + "\r\n\r\n", before + newLine},
    };
    for (const Case& c : cases) {
        putFile("MARLEK.DAT", c.log);
        record(1, 30);
        EXPECT_EQ(fileBytes("MARLEK.DAT"), c.expected) << c.log;
    }
}

TEST_F(RecorderTest, TheLastOfJanuaryComesBeforeTheFirstOfFebruary) {
    const std::string february = line("SATFEB", 10, 0, 1, 1992, 1, 0);
    putFile("MARLEK.DAT", february);
    ClockStamp stamp = startUp();
    stamp.day = 31;
    stamp.hour = 23;
    stamp.minute = 0;
    record(0, 5, stamp);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), line("FRIJAN", 23, 0, 31, 1992, 0, 5) + february);
}

TEST_F(RecorderTest, HandTypedLinesAreRewrittenInTheWritersForm) {
    putFile("MARLEK.DAT", "THUJAN09 00 02 1992 01 00 12.5 0.3\n");
    record(1, 30);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), line("THUJAN", 9, 0, 2, 1992, 1, 0) + line("FRIJAN", 14, 5, 3, 1992, 1, 30));
}

TEST_F(RecorderTest, TheRunningTotalCountsTheMonthOfThisYear) {
    std::string log = line("WEDJAN", 9, 0, 2, 1991, 5, 0) +   // last year's January: not counted
                      line("THUJAN", 9, 0, 2, 1992, 0, 1) +   // 0.21333
                      line("THUJAN", 10, 0, 2, 1992, 0, 1) +  // 0.21333
                      line("SATFEB", 9, 0, 1, 1992, 3, 0) +   // another month
                      line("SAT???", 9, 0, 1, 1992, 3, 0) +   // no month at all
                      line("THUJAN", 11, 0, 9, 1992, 2, 0, " 1.0000000000E+01  0.0000000000E+00");
    putFile("MARLEK.DAT", log);
    record(1, 30);
    // 19.20, then 19.41333 to 19.41, 19.62333 to 19.62, then 20.00 more.
    EXPECT_EQ(moneyForm(monthTotal), "  39.62");
}

TEST_F(RecorderTest, EveryLineOfALongLogIsRewritten) {
    std::string log;
    for (int i = 0; i < 400; ++i) log += line("THUJAN", 9, 0, 2, 1992, 0, 6);
    putFile("MARLEK.DAT", log);
    record(0, 30);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), log + line("FRIJAN", 14, 5, 3, 1992, 0, 30));
    // 6.40 + 400 x 1.28
    EXPECT_EQ(moneyForm(monthTotal), " 518.40");
}

TEST_F(RecorderTest, ADamagedLogIsLeftAsItWas) {
    const std::string log = line("THUJAN", 9, 0, 2, 1992, 1, 0) + "FRIJAN9 0 3 1992 1\r\n";
    putFile("MARLEK.DAT", log);
    EXPECT_EXIT(record(1, 30), testing::ExitedWithCode(106), "Runtime error 106 at readInteger MARLEK\\.DAT\\.");
    EXPECT_EQ(fileBytes("MARLEK.DAT"), log);
    EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
}

// A recording that fails at any file operation ends with the error's number
// and leaves the log as it was, or, after the rename, holding the old lines
// and the new entry. The log has a run copied while it is read, one copied
// after it to its new place, and a hand-typed line written anew last.
TEST_F(RecorderTest, AFaultAtEveryFileOperationLosesNothing) {
    const std::string oldLog = line("THUJAN", 9, 0, 2, 1992, 1, 0) + line("SATJAN", 8, 0, 4, 1992, 2, 0) +
                               "SUNJAN10 0 5 1992 1 0 12.5 0.3\n";
    const std::string newLog = line("THUJAN", 9, 0, 2, 1992, 1, 0) + line("FRIJAN", 14, 5, 3, 1992, 1, 30) +
                               line("SATJAN", 8, 0, 4, 1992, 2, 0) + line("SUNJAN", 10, 0, 5, 1992, 1, 0);
    putFile("MARLEK.DAT", oldLog);
    int operations = fileOperationsOf([&] { record(1, 30); });
    ASSERT_EQ(fileBytes("MARLEK.DAT"), newLog);
    ASSERT_GT(operations, 10);

    const std::pair<int, const char*> errors[] = {{ENOSPC, "101"}, {EIO, "162"}, {EACCES, "005"}};
    for (auto [error, number] : errors) {
        sweepFileFaults(
            operations,
            {error, std::stoi(number),
             // A file not opened is named with the reason first.
             std::string("^(marlek: [A-Z.]+: [A-Za-z/ ]+\n)?marlek: Runtime error ") + number + " at [a-zA-Z]+ [A-Z.]+\\.\n$"},
            [&] {
                putFile("MARLEK.DAT", oldLog);
                std::filesystem::remove("SORTFILE.DAT");
            },
            [&] { record(1, 30); },
            [&](int step) {
                std::string log = fileBytes("MARLEK.DAT");
                EXPECT_TRUE(log == oldLog || log == newLog) << "error " << error << " at operation " << step;
                if (log == oldLog) {
                    EXPECT_FALSE(pathPresent("SORTFILE.DAT")) << step;
                }
            });
    }
}

TEST_F(RecorderTest, AFaultWhileCreatingTheLogLeavesNoLog) {
    int operations = fileOperationsOf([&] { record(1, 30); });
    sweepFileFaults(
        operations, {ENOSPC, 101, "^(marlek: [A-Z.]+: No space left on device\n)?marlek: Runtime error 101 at "}, [] { std::filesystem::remove("MARLEK.DAT"); },
        [&] { record(1, 30); },
        [&](int step) {
            if (pathPresent("MARLEK.DAT")) {
                EXPECT_EQ(fileBytes("MARLEK.DAT"), line("FRIJAN", 14, 5, 3, 1992, 1, 30)) << step;
            }
        });
}

}  // namespace

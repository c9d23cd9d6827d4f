#include "store/log_scan.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "store/charges.h"
#include "store/log_entries.h"
#include "store/month_total.h"
#include "store/text_file.h"
#include "testing/log_from_the_front.h"
#include "testing/log_parts.h"
#include "testing/scratch_directory_test.h"

namespace {

const std::string line = "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n";

// n lines of the writer's form, every field different from line to line.
std::string writerLines(int n, int firstDay = 1) {
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        bytes += "MONFEB" + std::to_string(i % 24) + " " + std::to_string(i % 60) + " " +
                 std::to_string(firstDay + i % 28) + " 1993 " + std::to_string(i % 7) + " " + std::to_string(i % 99) +
                 (i % 3 == 0 ? "  1.2500000000E+01  3.0000000000E-01\r\n" : "  9.9500000000E+00  2.5000000000E-01\r\n");
    }
    return bytes;
}

struct Reading {
    std::vector<LogEntry> entries;
};

bool sameEntries(const std::vector<LogEntry>& a, const std::vector<LogEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const LogEntry& x = a[i];
        const LogEntry& y = b[i];
        if (x.weekdayName != y.weekdayName || x.monthName != y.monthName || x.hour != y.hour ||
            x.minute != y.minute || x.day != y.day || x.year != y.year || x.hoursOnLine != y.hoursOnLine ||
            x.minutesOnLine != y.minutesOnLine || x.hourlyRate != y.hourlyRate || x.surchargeRate != y.surchargeRate)
            return false;
    }
    return true;
}

std::vector<LogEntry> readFromTheFront() { return entriesFromTheFront("MARLEK.DAT"); }

std::vector<LogEntry> readInParts(std::int64_t partBytes, unsigned cores = 4) {
    LogView view;
    openLogView(view, "MARLEK.DAT", cores, partBytes);
    const std::vector<std::vector<LogEntry>> found = entriesOfParts(view);
    std::size_t parts = partsInLog(view);
    closeLogView(view);
    std::vector<LogEntry> entries;
    for (std::size_t i = 0; i < parts; ++i) entries.insert(entries.end(), found[i].begin(), found[i].end());
    return entries;
}

// Part sizes from one byte (every line cut across parts) to the default.
const std::int64_t partSizes[] = {1, 2, 7, 61, 62, 1000, 0};

class LogScanTest : public ScratchDirectoryTest {};

TEST_F(LogScanTest, ReadsEveryLogAsTheReaderFromTheFront) {
    const std::string longLine = "FRIJAN14 5 3 1992 1 30 12.5 0.3" + std::string(100000, ' ') + "extra\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"one line", line},
        {"writer's lines", writerLines(200)},
        {"no line end at the end", writerLines(20) + line.substr(0, line.size() - 2)},
        {"hand-typed fields", "FRIJAN14 05 03 1992 01 30 12.5 0.3\r\n" + writerLines(30) + "SATJAN1 2 3 1992 +4 $1F .5 3E-1\r\n"},
        {"line feeds alone", "FRIJAN14 5 3 1992 1 30 12.5 0.3\nFRIJAN14 5 3 1992 1 31 12.5 0.3\n"},
        {"carriage returns alone", "FRIJAN14 5 3 1992 1 30 12.5 0.3\rFRIJAN14 5 3 1992 1 31 12.5 0.3\r" + line},
        {"mixed line ends", line + "TUEMAR1 2 3 1994 5 6 1 2\n\r" + line + "\r\r\n\n" + line},
        {"blank lines and tabs", "\r\n  \t \r\n" + line + "\r\n\t\r\n" + line + "   "},
        {"blank lines only", "\r\n \r\n\t\n"},
        {"Ctrl-Z mid-line ends the log", writerLines(40) + "FRIJAN14 5 3 1992 1 30 12.5 0.3\x1a" + "garbage\r\nxx\r\n"},
        {"Ctrl-Z at a line start", writerLines(40) + "\x1a" + line + "not a line\r\n"},
        {"Ctrl-Z after the rates", writerLines(3) + "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\x1a\r\n" + line},
        {"a line across the read blocks", writerLines(1000) + longLine + writerLines(1000, 2)},
        {"rates of many forms", "SUNMAR9 0 1 1992 0 5 12.50 0.30\r\nSUNMAR9 0 1 1992 0 5 1.25E1 3e-1\r\nSUNMAR9 0 1 1992 0 5 "
                                "-0.0000000000000000000001 1234567890.12345678901234567890\r\n"},
    };
    for (const Case& c : cases) {
        putFile("MARLEK.DAT", c.bytes);
        const std::vector<LogEntry> expected = readFromTheFront();
        for (std::int64_t size : partSizes) {
            EXPECT_TRUE(sameEntries(readInParts(size), expected)) << c.name << ", parts of " << size << " bytes";
            EXPECT_TRUE(sameEntries(readInParts(size, 1), expected)) << c.name << ", one thread";
        }
    }
}

TEST_F(LogScanTest, TheFirstBadLineIsTheOneReportedWhateverReadsInParallel) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
        std::int64_t lineNumber;
    };
    const Case cases[] = {
        {"bad line in a later part", writerLines(300) + "FRIJAN14 5 x 1992 1 30 12.5 0.3\r\n" + writerLines(300),
         "Runtime error 106 at readInteger MARLEK.DAT", 301},
        {"two bad lines: the earlier counts", writerLines(50) + "FRIJAN14 5 3 1992 1 30 12.5 zz\r\n" + writerLines(500) +
                                                  "FRIJAN14 5 x 1992\r\n",
         "Runtime error 106 at readReal MARLEK.DAT", 51},
        {"a missing field on the last line", writerLines(500) + "FRIJAN14 5 3 1992 1 30 12.5",
         "Runtime error 106 at readReal MARLEK.DAT", 501},
        {"blank lines count as lines", "\r\n\r\n" + writerLines(100) + "\n\nFRIJAN14 70000 3 1992 1 30 12.5 0.3\r\n",
         "Runtime error 106 at readInteger MARLEK.DAT", 105},
    };
    for (const Case& c : cases) {
        putFile("MARLEK.DAT", c.bytes);
        EXPECT_EXIT(readFromTheFront(), testing::ExitedWithCode(106), c.message) << c.name;
        for (std::int64_t size : partSizes) {
            EXPECT_EXIT(readInParts(size), testing::ExitedWithCode(106), c.message) << c.name << ", parts of " << size;
            LogView view;
            openLogView(view, "MARLEK.DAT", 3, size);
            entriesOfParts(view);
            std::size_t failed = firstFailedPart(view);
            ASSERT_LT(failed, view.parts.size()) << c.name;
            EXPECT_EQ(stoppedAtLine(view, failed), c.lineNumber) << c.name << ", parts of " << size;
            closeLogView(view);
        }
    }
}

TEST_F(LogScanTest, ABadLineAfterTheCtrlZIsNoPartOfTheLog) {
    putFile("MARLEK.DAT", writerLines(100) + "\x1a" + "FRIJAN14 5 x 1992 1 30 12.5 0.3\r\n");
    for (std::int64_t size : partSizes) EXPECT_EQ(readInParts(size).size(), 100u) << size;
}

std::vector<LogEntry> readWhole(std::int64_t partBytes, bool dated) {
    LogView view;
    openLogView(view, "MARLEK.DAT", 4, partBytes);
    std::vector<LogEntry> entries;
    if (dated)
        readDatedLogEntries(view, entries);
    else
        readLogEntries(view, entries);
    closeLogView(view);
    return entries;
}

// A dated reading, a merge's of what it takes in, stops at the first line
// whose date cannot be told, whatever the parts; a damaged number before it
// is named first. The plain reading, the log's own, takes such a line.
TEST_F(LogScanTest, ADatedReadingStopsAtTheFirstDateThatCannotBeTold) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // nullptr: every entry read
        std::size_t entries;  // what the plain reading reads
    };
    const Case cases[] = {
        {"in a later part", writerLines(300) + "MONFEB24 5 3 1993 1 30 12.5 0.3\r\n" + writerLines(300),
         "^marlek: MARLEK.DAT line 301: not an hour of the day in the hour field\n$", 601},
        {"two in one run", writerLines(300) + "MONFEB10 0 29 1993 1 30 12.5 0.3\r\nMONXYZ1 2 3 1993 1 30 1 0\r\n",
         "^marlek: MARLEK.DAT line 301: not a day of its month in the day field\n$", 302},
        {"a damaged number before", writerLines(50) + "MONFEB1 5 x 1993\r\n" + writerLines(300) + "MONXYZ1 2 3 1993 1 30 1 0\r\n",
         "^marlek: MARLEK.DAT line 51: not a number in the day field\n$", 0},
        {"the last line, without a line end", writerLines(500) + "MONXYZ1 2 3 1993 1 30 12.5 0.3",
         "^marlek: MARLEK.DAT line 501: not a month name in the month field\n$", 501},
        {"just before a Ctrl-Z", writerLines(100) + "MONFEB1 60 3 1993 1 30 12.5 0.3\x1a",
         "^marlek: MARLEK.DAT line 101: not a minute of the hour in the minute field\n$", 101},
        {"after a Ctrl-Z: no part of the log", writerLines(100) + "\x1aMONFEB1 60 3 1993 1 30 12.5 0.3\r\n", nullptr, 100},
    };
    for (const Case& c : cases) {
        putFile("MARLEK.DAT", c.bytes);
        for (std::int64_t size : partSizes) {
            if (c.message == nullptr) {
                EXPECT_EQ(readWhole(size, true).size(), c.entries) << c.name << ", parts of " << size;
            } else {
                EXPECT_EXIT(readWhole(size, true), testing::ExitedWithCode(106), c.message)
                    << c.name << ", parts of " << size;
            }
            if (c.entries > 0) {
                EXPECT_EQ(readWhole(size, false).size(), c.entries) << c.name << ", parts of " << size;
            }
        }
    }
}

// What check reads of a log with the months wanted: the entries, and the
// first bad line among those it reads (0 for none) with its field.
struct PassedReading {
    std::vector<LogEntry> entries;
    std::int64_t badLine = 0;
    std::string field;
};

PassedReading readWantedMonths(std::int64_t partBytes, unsigned months) {
    LogView view;
    openLogView(view, "MARLEK.DAT", 4, partBytes);
    std::vector<std::vector<LogEntry>> found(view.parts.size());
    const WantedMonths wanted{months};
    forEachPart(view.parts.size(), view.threads, [&](std::size_t index) {
        LogPart& part = view.parts[index];
        LogEntry entry;
        int month = 0;
        for (;;) {
            passLinesOfOtherMonths(part, wanted);
            if (!readDatedPartEntryHere(part, entry, month)) break;
            found[index].push_back(entry);
        }
    });
    PassedReading reading;
    const std::size_t failed = firstFailedPart(view);
    for (std::size_t i = 0; i < view.parts.size() && i <= failed; ++i) {
        reading.entries.insert(reading.entries.end(), found[i].begin(), found[i].end());
        if (view.parts[i].endsLog) break;
    }
    if (failed < view.parts.size()) {
        reading.badLine = stoppedAtLine(view, failed);
        reading.field = view.parts[failed].fault.field;
    }
    closeLogView(view);
    return reading;
}

std::string stamped(const char* names, int day, const char* rest = " 1992 1 30  1.2500000000E+01  3.0000000000E-01",
                    const char* end = "\r\n") {
    return std::string(names) + "14 5 " + std::to_string(day) + rest + end;
}

// check passes over the lines that name another month by their line ends,
// however the log is cut into parts, a damaged one too; it reads the lines
// of the wanted months (of any year), those that name no month and those
// whose line end it cannot tell (a CR alone, a tab before it), so a damaged
// one of those is caught at its line. A Ctrl-Z still ends the log, blank
// lines are passed as the reader passes them, and the rates may change from
// line to line.
TEST_F(LogScanTest, CheckPassesTheLinesOfOtherMonthsUnread) {
    const unsigned december = 1u << 12, decemberAndJanuary = 1u << 12 | 1u << 1;
    const std::string other = "  9.9500000000E+00  2.5000000000E-01";
    const std::string many = writerLines(3000);  // February, in several parts
    struct Case {
        const char* name;
        std::string bytes;
        unsigned months;
        std::size_t entries;  // read, up to the bad line
        std::int64_t badLine;
        const char* field;
    };
    const Case cases[] = {
        {"other months passed, the month's read", many + stamped("MONDEC", 1) + many + stamped("TUEDEC", 2), december, 2, 0, ""},
        {"two months of a billing month, rates changing",
         stamped("MONDEC", 30) + stamped("TUEDEC", 31, (" 1992 1 30" + other).c_str()) + many + stamped("WEDJAN", 1) +
             stamped("THUJAN", 2, (" 1992 1 30" + other).c_str()),
         decemberAndJanuary, 4, 0, ""},
        {"a damaged line of another month, passed", many + "MONFEB14 5 3 1993 x 30 12.5 0.3\r\n" + stamped("MONDEC", 1), december, 1, 0, ""},
        {"a damaged line of the month, in another year",
         many + "MONDEC14 5 3 1993 x 30 12.5 0.3\r\n" + many, december, 0, 3001, "hours"},
        {"a line that names no month", many + stamped("MONDXC", 1) + many, december, 0, 3001, "month"},
        {"LF endings", stamped("MONNOV", 1, " 1992 x", "\n") + stamped("MONDEC", 1, " 1992 1 30  1.25  0.3", "\n"), december, 1, 0, ""},
        {"a CR alone is read", stamped("MONNOV", 1, " 1992 x", "\r") + stamped("MONDEC", 1), december, 0, 1, "hours"},
        {"a tab is read", stamped("MONNOV", 1, " 1992\tx") + stamped("MONDEC", 1), december, 0, 1, "hours"},
        {"blank lines", "\r\n      \r\n\t\n" + stamped("MONNOV", 1, " 1992 x") + "\n" + stamped("MONDEC", 1), december, 1, 0, ""},
        {"a Ctrl-Z ends the log", stamped("MONDEC", 1) + stamped("MONNOV", 1) + "\x1a" + stamped("MONDEC", 2) + "MONDEC x\r\n",
         december, 1, 0, ""},
        {"the last line without a line end", many + "MONNOV14 5 3 1992 x", december, 0, 3001, "hours"},
    };
    for (const Case& c : cases) {
        putFile("MARLEK.DAT", c.bytes);
        for (std::int64_t size : partSizes) {
            const PassedReading reading = readWantedMonths(size, c.months);
            EXPECT_EQ(reading.entries.size(), c.entries) << c.name << ", parts of " << size;
            EXPECT_EQ(reading.badLine, c.badLine) << c.name << ", parts of " << size;
            EXPECT_EQ(reading.field, c.field) << c.name << ", parts of " << size;
            for (const LogEntry& entry : reading.entries)
                EXPECT_TRUE(entry.monthName == "DEC" || entry.monthName == "JAN") << c.name << ", parts of " << size;
        }
    }
}

TEST_F(LogScanTest, MonthTotalOfALogOfManyPartsIsTheSumInLogOrder) {
    // Over 2 MB: several parts at the default size. Every entry is in
    // February 1993, each charge rounded before it is added.
    const std::string bytes = writerLines(40000);
    putFile("MARLEK.DAT", bytes);
    Real expected = 0;
    for (const LogEntry& entry : readFromTheFront()) expected += roundToCents(entryCharge(entry));
    Real total = -1;
    computeMonthTotal(total, "FEB", 1993);
    EXPECT_EQ(total, expected);
    computeMonthTotal(total, "FEB", 1994);
    EXPECT_EQ(total, 0);
}

TEST_F(LogScanTest, AChargeBeyond32BitCentsEndsWith207EvenOutsideTheMonth) {
    putFile("MARLEK.DAT", writerLines(30000) + "MONJAN1 2 3 1990 99 99 1E30 0\r\n" + writerLines(10));
    Real total = 0;
    EXPECT_EXIT(computeMonthTotal(total, "FEB", 1993), testing::ExitedWithCode(207), "Runtime error 207 at roundToInteger");
    // A bad line before it is reported instead.
    putFile("MARLEK.DAT", writerLines(30000) + "MONJAN1 2 3 1990 99 x 1E30 0\r\n" + "MONJAN1 2 3 1990 99 99 1E30 0\r\n");
    EXPECT_EXIT(computeMonthTotal(total, "FEB", 1993), testing::ExitedWithCode(106), "Runtime error 106 at readInteger");
}

// ---- Under a limit on the user's processes.

// Reads the log in parts as a user of its own allowed `processes` processes
// and threads in all, asking for seven helpers: the exit status tells what
// came out (0 all well, 1 a helper where none could start or more than
// asked for, 2 other entries, 3 the limit could not be set). How many
// helpers start is a race: one that has finished frees its slot under the
// limit for the next.
int readUnderALimit(rlim_t processes, const std::vector<LogEntry>& expected) {
    LogView view;
    openLogView(view, "MARLEK.DAT", 8, 100);  // opened as root, read as the user
    // A user id no process has, so this one is its only process.
    const uid_t user = 1500000000u + static_cast<uid_t>(::getpid());
    const rlimit limit{processes, processes};
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0 ||
        ::setrlimit(RLIMIT_NPROC, &limit) != 0)
        return 3;
    std::vector<std::vector<LogEntry>> found(view.parts.size());
    const std::size_t started = forEachPart(view.parts.size(), 8, [&](std::size_t index) {
        LogEntry entry;
        while (readPartEntry(view.parts[index], entry)) found[index].push_back(entry);
    }) - 1;
    if (processes == 1 ? started != 0 : started > 7) return 1;  // alone, none can start
    std::vector<LogEntry> entries;
    for (std::size_t i = 0; i < partsInLog(view); ++i) entries.insert(entries.end(), found[i].begin(), found[i].end());
    return sameEntries(entries, expected) ? 0 : 2;
}

// A thread that cannot be started leaves its parts to the threads that run,
// this one among them: none, one or two helpers of the seven asked for.
TEST_F(LogScanTest, AThreadThatCannotStartLeavesItsPartsToTheOthers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to become a user under a limit of processes";
    putFile("MARLEK.DAT", writerLines(2000));
    const std::vector<LogEntry> expected = readFromTheFront();
    for (rlim_t processes : {1, 2, 3})
        EXPECT_EXIT(std::_Exit(readUnderALimit(processes, expected)), testing::ExitedWithCode(0), "") << processes << " processes";
}

}  // namespace

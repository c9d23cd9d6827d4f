/*
 * Checks insertIntoLog against a plain model that takes a log one line at a time from the front.
 * Each log is written to MARLEK.DAT, the model's bytes and total are kept as the expected result,
 * and the same log is then put back and inserted into once per part size, so a result that depends
 * on where the log is cut shows up. Both ways share the steps around the insertion: begin the
 * rewrite, open the log, create SORTFILE.DAT, then replace the log and end the rewrite. A second
 * test takes logs that must end the program and compares exit status, message and the files left.
 */
#include "store/log_insert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/calendar.h"
#include "store/charges.h"
#include "store/file_rewrite.h"
#include "store/text_file.h"
#include "testing/example_log_entries.h"
#include "testing/scratch_directory_test.h"

namespace {

// A recording's files, as the recorder holds them: the log under its lock,
// open for reading, and SORTFILE.DAT made for its replacement.
struct InsertFiles {
    Rewrite rewrite;
    TextFile log;
    TextFile sorted;
};

// The rewrite has to begin first, since opening the log and creating the replacement both work
// from it.
void openInsertFiles(InsertFiles& files) {
    beginRewrite(files.rewrite, "MARLEK.DAT");
    openForReading(files.log, files.rewrite);
    createReplacement(files.sorted, files.rewrite, "SORTFILE.DAT");
}

// Call it only once the log is closed: insertFromTheFront does that itself, insertIntoLog does it
// for insertInParts.
void replaceTheLog(InsertFiles& files) {
    replaceFile(files.sorted, files.rewrite);
    endRewrite(files.rewrite);
}

// The insertion as it reads from the front, line by line, and writes every line
// with the one writer: what the parallel insertion must give, byte for byte.
void insertFromTheFront(const LogEntry& newEntry, Real& monthTotal) {
    InsertFiles files;
    openInsertFiles(files);
    TextFile& log = files.log;
    TextFile& sorted = files.sorted;
    // Starting from the new entry's month dates unknown month names at the top of the log: for a
    // January entry, a first line "MONxyz10 0 20 1992" counts as 20 January, so an entry of the
    // 14th goes before it.
    int month = monthNumber(newEntry.monthName);
    Real newKey = computeChronoKey(newEntry.year, month, newEntry.day, newEntry.hour, newEntry.minute);
    // The new entry's own charge goes in first and is rounded alone, before any old line is added.
    monthTotal = roundToCents(entryCharge(newEntry));
    bool inserted = false;
    LogEntry line;
    while (readLogLine(log, line)) {
        if (line.monthName == newEntry.monthName && line.year == newEntry.year) {
            Real rate = line.hourlyRate + line.surchargeRate;
            // Hours and minutes are added in two steps because the totals are compared for exact
            // equality, and adding their sum at once could round differently.
            monthTotal = monthTotal + line.hoursOnLine * rate;
            monthTotal = monthTotal + (line.minutesOnLine / Real{60}) * rate;
        }
        monthTotal = roundToCents(monthTotal);
        if (int lineMonth = monthNumber(line.monthName); lineMonth != 0) month = lineMonth;
        // Strictly greater, so the new line lands after lines of an equal key; inserted keeps it
        // to the first later line even when the log is out of order.
        if (computeChronoKey(line.year, month, line.day, line.hour, line.minute) > newKey && !inserted) {
            writeLogLine(sorted, newEntry);
            inserted = true;
        }
        writeLogLine(sorted, line);
    }
    // Reached with an empty log or one without a later line: the new line then goes last.
    if (!inserted) writeLogLine(sorted, newEntry);
    closeFile(log);
    replaceTheLog(files);
}

void insertInParts(const LogEntry& newEntry, Real& monthTotal, std::int64_t partBytes) {
    InsertFiles files;
    openInsertFiles(files);
    insertIntoLog(files.log, files.sorted, newEntry, monthTotal, partBytes);
    replaceTheLog(files);
}

LogEntry entryOn(const char* weekday, const char* month, int day, int year, int hour, int minute) {
    return logEntryOf(
        {.weekday = weekday, .day = day, .month = month, .year = year, .hour = hour, .minute = minute});
}

// Lines of the writer's form, a day apart from the 1st of January 1992.
std::string days(int first, int count, const char* month = "JAN") {
    std::string bytes;
    for (int day = first; day < first + count; ++day)
        bytes += std::string("MON") + month + "10 " + std::to_string(day % 60) + " " + std::to_string(1 + day % 28) +
                 " 1992 " + std::to_string(day % 5) + " " + std::to_string(day % 60) +
                 "  1.2500000000E+01  3.0000000000E-01\r\n";
    return bytes;
}

// The lines with LF alone at their ends, as a hand-made log may have them.
std::string handTyped(std::string lines) {
    std::string bytes;
    for (char c : lines)
        if (c != '\r') bytes += c;
    return bytes;
}

class LogInsertTest : public ScratchDirectoryTest {};

TEST_F(LogInsertTest, GivesTheBytesAndTotalOfTheInsertionFromTheFront) {
    struct Case {
        const char* name;
        std::string log;
        LogEntry entry;
    };
    // Against the lines of days, which fall on the 1st to the 28th at 10 o'clock, late follows
    // every January line and early precedes them all; middle falls between number 13 (the 14th,
    // 10:13) and number 14 (the 15th, 10:14).
    const LogEntry late = entryOn("FRI", "JAN", 30, 1992, 23, 0);
    const LogEntry early = entryOn("WED", "JAN", 1, 1992, 0, 0);
    const LogEntry middle = entryOn("TUE", "JAN", 14, 1992, 10, 30);
    const Case cases[] = {
        {"empty log", "", late},
        {"at the end", days(0, 120), late},
        {"at the start", days(0, 120), early},
        {"in the middle of a copied run", days(0, 20) + days(0, 28) + days(0, 20), middle},
        {"equal keys: after them", days(13, 1) + days(13, 1) + days(14, 5), entryOn("MON", "JAN", 14, 1992, 10, 13)},
        {"hand-typed lines come back in the writer's form",
         days(0, 10) + "MONJAN10 05 3 1992 1 30 12.5 0.3\r\n" + days(10, 10) + "MONJAN1 2 3 1992 1 2 1.25E1 3E-1\n", middle},
        {"blank lines dropped", "\r\n" + days(0, 10) + "   \r\n\t\r\n" + days(10, 10) + "\r\n", late},
        {"the last line without its line end", days(0, 30) + "MONJAN1 2 28 1992 1 2  1.2500000000E+01  3.0000000000E-01", late},
        {"LF and CR line ends", "MONJAN1 2 3 1992 1 2 12.5 0.3\nMONJAN1 2 4 1992 1 2 12.5 0.3\r" + days(4, 20), middle},
        {"a Ctrl-Z ends the log", days(0, 25) + "\x1a" + "MONJAN1 2 3 1992 x\r\n", late},
        {"a Ctrl-Z after a line in the writer's form", days(0, 25) + "MONJAN1 2 28 1992 1 2  1.2500000000E+01  3.0000000000E-01\x1a", late},
        {"unknown month names take the month before",
         days(0, 15) + "MONxyz10 0 20 1992 1 1 12.5 0.3\r\n" + "MONxyz10 0 2 1992 1 1 12.5 0.3\r\n" + days(16, 12), middle},
        {"unknown month names first take the new entry's",
         "MONxyz10 0 20 1992 1 1 12.5 0.3\r\nMONxyz10 0 2 1992 1 1 12.5 0.3\r\n" + days(0, 40), middle},
        {"other months and years do not count", days(0, 20, "FEB") + days(0, 20) + days(0, 20, "DEC"), late},
        {"a log out of order", days(20, 10) + days(0, 10), middle},
        {"the new line among hand-typed lines", handTyped(days(0, 40)), middle},
        // A later line loses as many bytes as the new line takes (27 more
        // blanks than the writer's form, which spends 27 more on the
        // rates): the lines after it go where they stood.
        {"a later line shorter by the new line's length",
         days(0, 20) + "MONJAN10 0 21 1992 1 1 " + std::string(logLineText(middle).size() + 27, ' ') + "12.5 0.3\r\n" +
             days(21, 6) + "MONJAN1 2 28 1992 1 2 12.5 0.3\r\n",
         middle},
    };
    // Sizes 1 and 7 are far shorter than a line, 60 and 61 are close to the length of one, so the
    // cuts drift through the lines, and 200 spans about three.
    const std::int64_t partSizes[] = {1, 7, 60, 61, 200, 0};
    for (const Case& c : cases) {
        putFile("MARLEK.DAT", c.log);
        Real expectedTotal = 0;
        insertFromTheFront(c.entry, expectedTotal);
        const std::string expected = fileBytes("MARLEK.DAT");
        for (std::int64_t size : partSizes) {
            // The run before replaced the log, so each size needs the original bytes again.
            putFile("MARLEK.DAT", c.log);
            // Differs from the 0 the expected total starts at, so a total left unset or merely
            // added to does not match.
            Real total = -1;
            insertInParts(c.entry, total, size);
            EXPECT_EQ(fileBytes("MARLEK.DAT"), expected) << c.name << ", parts of " << size;
            EXPECT_EQ(total, expectedTotal) << c.name << ", parts of " << size;
            EXPECT_FALSE(pathPresent("SORTFILE.DAT")) << c.name;
        }
    }
}

TEST_F(LogInsertTest, TheFirstFailureInLogOrderEndsItAndLeavesTheLog) {
    struct Case {
        const char* name;
        std::string log;
        int status;
        const char* message;
    };
    // The last two cases hold the same two faulty lines in opposite order. 99 hours at 1E30 is far
    // beyond 32-bit cents, so whichever line comes first decides between status 207 and 106, even
    // if another part meets the later one sooner.
    const Case cases[] = {
        {"a bad line in a later part", days(0, 40) + "MONJAN1 2 3 1992 x 2 12.5 0.3\r\n" + days(0, 10), 106,
         "Runtime error 106 at readInteger MARLEK.DAT"},
        {"the month's total beyond 32-bit cents before a bad line",
         days(0, 30) + "MONJAN1 2 3 1992 99 99 1E30 0\r\n" + days(0, 30) + "MONJAN1 2 3 1992 1 2 12.5 zz\r\n", 207,
         "Runtime error 207 at roundToInteger"},
        {"a bad line before the total goes beyond",
         days(0, 30) + "MONJAN1 2 3 1992 1 2 12.5 zz\r\n" + days(0, 30) + "MONJAN1 2 3 1992 99 99 1E30 0\r\n", 106,
         "Runtime error 106 at readReal MARLEK.DAT"},
    };
    for (const Case& c : cases) {
        for (std::int64_t size : {std::int64_t{1}, std::int64_t{61}, std::int64_t{0}}) {
            putFile("MARLEK.DAT", c.log);
            Real total = 0;
            // The insertion runs in a child process that must exit with the status and print the
            // message to stderr; the checks after it look at the files that child left on disk.
            EXPECT_EXIT(insertInParts(entryOn("FRI", "JAN", 30, 1992, 23, 0), total, size),
                        testing::ExitedWithCode(c.status), c.message)
                << c.name << ", parts of " << size;
            // New lines go only to SORTFILE.DAT, and the program ends before replaceTheLog, so the
            // old log must be unchanged to the byte.
            EXPECT_EQ(fileBytes("MARLEK.DAT"), c.log) << c.name;
            // A charge beyond 32-bit cents ends the program without the file
            // layer, which leaves the unfinished SORTFILE.DAT, as it always did.
            if (c.status != 207) {
                EXPECT_FALSE(pathPresent("SORTFILE.DAT")) << c.name;
            }
        }
    }
}

}  // namespace

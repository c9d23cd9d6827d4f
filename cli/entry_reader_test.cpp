/*
 * Checks that export and report, which read the log in parts over several threads, print the same
 * bytes as a plain single pass through EntryReader. Each test puts a generated MARLEK.DAT in place
 * and catches the subcommand's standard output in stdout.txt. The expected text is built in memory
 * from the same options, with the same formatting calls. The second test puts a damaged line in
 * the middle and checks the exit status, the message and, for export, the text written before it.
 */
#include "cli/entry_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cli/export_command.h"
#include "cli/report_command.h"
#include "store/calendar.h"
#include "testing/reference_entry_reader.h"
#include "testing/row_named.h"
#include "testing/scratch_directory_test.h"

namespace {

// A log of several parts of the parallel reading (over 2 MB): lines in the
// writer's form and by hand, of many days, months and years, in date order.
std::string longLog(int lines) {
    static const char* const weekdays[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::string bytes;
    for (int i = 0; i < lines; ++i) {
        int year = 1995 + i / 4000;
        int month = i / 330 % 12;
        bytes += std::string(weekdays[i % 7]) + months[month] + std::to_string(i % 24) + " " + std::to_string(i % 60) +
                 " " + std::to_string(1 + i % 28) + " " + std::to_string(year) + " " + std::to_string(i % 5) + " " +
                 std::to_string(i % 60);
        bytes += i % 101 == 0 ? " 12.5 0.3\n" : "  1.2750000000E+01  3.0000000000E-01\r\n";
    }
    return bytes;
}

// Overloads, so that standardOutputOf can pick the subcommand by the type of its options.
int run(const ExportOptions& options) { return runExport(options); }
int run(const ReportOptions& options) { return runReport(options); }

// What the subcommand writes on standard output.
template <typename Options>
std::string standardOutputOf(const Options& line) {
    // Text still buffered must go out before descriptor 1 is redirected, or a later flush would
    // put it in stdout.txt.
    std::fflush(stdout);
    int saved = ::dup(1);
    int file = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(file, 1);
    ::close(file);
    // When a bad line ends the program in here, nothing below runs, but stdout.txt stays behind
    // with what was written.
    run(line);
    ::dup2(saved, 1);
    ::close(saved);
    return fileBytes("stdout.txt");
}

// The same read front to back, one entry at a time.
std::string exportFromTheFront(const ExportOptions& line) {
    ExportSettings settings = exportSettingsOf(*line.format, line.account, line.against);
    // With -1 as descriptor the text stays in the buffer, where written finds it.
    TextOutput out{{}, 0, -1};
    EntryReader scan;
    openEntryReader(scan, line.range);
    putExportStart(out, settings);
    long entries = 0;
    TimeclockAccounts accounts;
    while (nextEntry(scan)) {
        const std::size_t from = out.used;
        // The first entry is told that it is first; runExport instead puts each one as a later
        // entry and cuts the leading separator afterwards.
        putExportEntry(out, settings, scan.entry, scan.month, scan.cents, entries++ == 0);
        if (line.format->sessions) {
            const std::size_t end = out.used;
            const int account = timeclockAccount(accounts, scan.entry, scan.month);
            // A batch of one: each session gets its account at once, where runExport fills in a
            // whole part's together.
            putTimeclockAccounts(out, settings, from, &end, &account, 1);
        }
    }
    closeEntryReader(scan);
    putExportEnd(out, settings, entries);
    return std::string(written(out));
}

std::string reportFromTheFront(const ReportOptions& line) {
    LogReport report;
    report.by = line.period;
    EntryReader scan;
    openEntryReader(scan, line.range);
    while (nextEntry(scan))
        addToReport(report, scan.entry.year, scan.month, scan.entry.day,
                    scan.entry.hoursOnLine * 60 + scan.entry.minutesOnLine, scan.cents);
    closeEntryReader(scan);
    TextOutput out{{}, 0, -1};
    putReportTable(out, report, LineColours{});
    return std::string(written(out));
}

class EntryReaderTest : public ScratchDirectoryTest {};

TEST_F(EntryReaderTest, SubcommandsOverSeveralCoresWriteWhatReadingFromTheFrontGives) {
    putFile("MARLEK.DAT", longLog(40000));
    for (const ExportFormat& format : exportFormats) {
        // The log's years run from 1995 to 2004, so the second range cuts into it at both ends and
        // the third matches no entry.
        for (DateRange range : {DateRange{}, DateRange{{1997, 3, 1}, {1999, 6, 30}},
                                DateRange{{2040, 1, 1}, {2041, 1, 1}}}) {
            ExportOptions line;
            line.format = &format;
            line.range = range;
            EXPECT_EQ(standardOutputOf(line), exportFromTheFront(line))
                << format.name << " from " << range.from.year;
        }
    }
    for (ReportPeriod period : {ReportPeriod::year, ReportPeriod::month, ReportPeriod::day}) {
        ReportOptions line;
        line.period = period;
        EXPECT_EQ(standardOutputOf(line), reportFromTheFront(line)) << static_cast<int>(period);
    }
}

TEST_F(EntryReaderTest, TheFirstBadLineEndsASubcommandWithItsMessageAfterTheEntriesBeforeIt) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Each line spoils one field: February 2000 had 29 days, x stands for the hours on line, and
    // XYZ is no month.
    const Case cases[] = {
        {"MONFEB10 0 30 2000 1 2 12.5 0.3", "marlek: MARLEK.DAT line 30001: not a day of its month in the day field"},
        {"MONFEB10 0 3 2000 x 2 12.5 0.3", "marlek: MARLEK.DAT line 30001: not a number in the hours field"},
        {"MONXYZ10 0 3 2000 1 2 12.5 0.3", "marlek: MARLEK.DAT line 30001: not a month name in the month field"},
    };
    const std::string before = longLog(30000);
    for (const Case& c : cases) {
        // A second bad line later on is never reached; the timeclock's parts
        // wait for the accounts of the parts before theirs.
        for (std::string_view format : {"csv", "timeclock"}) {
            putFile("MARLEK.DAT", before + c.line + "\r\n" + longLog(5000) + "MONJAN1 2 3 2009 x\r\n");
            ExportOptions line;
            line.format = &rowNamed(exportFormats, format);
            // The exit happens in a child process, so this test goes on and can read the
            // stdout.txt the child left.
            EXPECT_EXIT(standardOutputOf(line), testing::ExitedWithCode(106), c.message) << c.line;
            // What was written: the header and every entry before the bad line.
            putFile("MARLEK.DAT", before);
            // runExport stops before putExportEnd at a bad line while the reference calls it, so
            // this comparison suits only formats whose end adds nothing.
            EXPECT_EQ(fileBytes("stdout.txt"), exportFromTheFront(line)) << c.line;
        }
        // The log was replaced by the good lines alone above, so the damaged one is put back for
        // the report.
        putFile("MARLEK.DAT", before + c.line + "\r\n" + longLog(5000));
        ReportOptions report;
        EXPECT_EXIT(standardOutputOf(report), testing::ExitedWithCode(106), c.message) << c.line;
    }
}

}  // namespace

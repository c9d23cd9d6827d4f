// Bad input, end to end, one table: damaged or hostile files and failing
// system calls (made to fail by strace). Each row ends either in correct
// operation or in one "Runtime error" line with the right status, and the
// files are as they were (or, after the commit point, wholly the new ones).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/reliability_strace.h"
#include "e2e/screens.h"

// Rows name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Begins with its own two spaces, so it goes straight after the minutes field. 12.50 and 0.30 add
// up to 12.80 an hour, the figure behind the totals in the table.
const std::string rates = "  1.2500000000E+01  3.0000000000E-01";
// 2 January 1992, 1 hour at 12.80: the month's total is 12.80.
const std::string goodLine = "THUJAN9 0 2 1992 1 0" + rates + "\r\n";
// Another hour at 12.80 in the same month: with goodLine the total is 25.60, and with a recorded
// 1:30 (19.20) on top it is 44.80.
const std::string otherLine = "THUJAN10 0 2 1992 1 0" + rates + "\r\n";
// 1:30 recorded at the start, Friday 3 January 1992 at 14:05.
const std::string newLine = "FRIJAN14 5 3 1992 1 30" + rates + "\r\n";
// Each rate line is 17 characters plus CR LF, 19 in all, so substr(0, 38) keeps both rates and
// drops the empty third line. Rows use that to put a data directory of their own there; a change
// in the width of the numbers would break those rows.
const std::string goodConfig = " 1.2500000000E+01\r\n 3.0000000000E-01\r\n\r\n";
// goodConfig after one Up key in the rates menu: 12.50 has become 12.51 and nothing else differs.
const std::string savedConfig = " 1.2510000000E+01\r\n 3.0000000000E-01\r\n\r\n";
// This and the next constant stand for a state of the path, not for bytes. layOut acts on them and
// contentOf returns them, so a missing file or a directory can be compared with == like any
// content. No row may use these texts as real file content.
const std::string missing = "<none>";
const std::string directory = "<directory>";

// One string per typeKeys call, since a fault can only be armed between two elements. The first
// ENTER files the 1:30, the second leaves the main screen.
const std::vector<std::string> record = {"130", "\r", "\r"};
const std::vector<std::string> startAndLeave = {"\r"};
// The first three keys lead up to the change; the first ENTER saves it and the other two lead out
// of the program. Fault rows therefore set keysBeforeFault to 3.
const std::vector<std::string> ratesSave = {std::string(key::f2), "R", std::string(key::up), "\r", "\r", "\r"};

// One row of the table. The defaults describe a healthy start that is left at once with status 0,
// so a row states just what it damages and what it expects. Designated initializers must follow
// the order of the fields here.
struct BadInput {
    std::string name;
    std::string log = goodLine;  // MARLEK.DAT: bytes, missing or directory
    std::string config = goodConfig;
    std::vector<std::string> keys = startAndLeave;
    // Used only when inject is set. It must be less than the number of keys, or the tracer is
    // never attached and the fault never happens.
    int keysBeforeFault = 0;  // keys typed before strace attaches
    // In the form "fsync:error=EIO:when=2". The part before the first colon also serves as the
    // list of calls to trace.
    std::string inject;       // strace's rule, on the program's files
    int status = 0;
    // Searched for in the joined rows of the final screen. An empty text would be found on every
    // screen, so each row has to set one.
    std::string message;  // on the screen
    // Because empty means unchanged, a row cannot expect the log to end up empty; the same holds
    // for configAfter.
    std::string logAfter = "";     // empty: as before
    std::string configAfter = "";  // empty: as before
};

std::string huge(std::size_t n, char c) { return std::string(n, c); }

// Builds the whole matrix: first the hand-written rows of damaged files, then two generated rows,
// a recording and a rates save, for every pairing of a fault with a step.
std::vector<BadInput> table() {
    std::vector<BadInput> rows = {
        {.name = "log_is_a_directory", .log = directory, .keys = record, .status = 5,
         .message = "Runtime error 005 at "},
        {.name = "config_is_a_directory_ends_at_start", .config = directory, .keys = record, .status = 5,
         .message = "Runtime error 005 at fileExists MARLEK.CFG."},
        {.name = "config_is_a_directory_on_save", .config = directory, .keys = ratesSave,
         .status = 5, .message = "Runtime error 005 at "},
        {.name = "data_directory_missing", .log = missing,
         .config = goodConfig.substr(0, 38) + "nosuch/\r\n", .keys = record, .status = 3,
         .message = "Runtime error 003 at lockFile nosuch/MARLEK.LCK."},
        {.name = "config_rate_not_a_number", .config = "abc\r\n0.3\r\n\r\n", .status = 106,
         .message = "Runtime error 106 at readReal MARLEK.CFG."},
        {.name = "config_rate_with_letters", .config = "12.5x\r\n0.3\r\n\r\n", .status = 106,
         .message = "Runtime error 106 at readReal MARLEK.CFG."},
        {.name = "config_empty_first_line_shifts", .config = "\r\n12.5\r\n0.3\r\n", .keys = record,
         .message = "$  32.00", .logAfter = goodLine + newLine},
        {.name = "config_empty_file", .config = "", .keys = record, .message = "$  12.80",
         .logAfter = goodLine + "FRIJAN14 5 3 1992 1 30  0.0000000000E+00  0.0000000000E+00\r\n"},
        // Only 64 characters of a number count: 1 and 63 zeros, too large.
        {.name = "config_rate_of_100_digits", .config = "1" + huge(99, '0') + "\r\n0.3\r\n\r\n",
         .status = 106, .message = "Runtime error 106 at readReal MARLEK.CFG."},
        {.name = "config_rate_of_100000_digits", .config = "1" + huge(99999, '0') + "\r\n0.3\r\n\r\n",
         .status = 106, .message = "Runtime error 106 at readReal MARLEK.CFG."},
        {.name = "config_directory_of_100_characters_is_cut",
         .config = goodConfig.substr(0, 38) + huge(100, 'd') + "\r\n", .message = "ENTER> To Exit"},
        {.name = "config_directory_of_100000_characters_is_cut",
         .config = goodConfig.substr(0, 38) + huge(100000, 'd') + "\r\n", .message = "ENTER> To Exit"},
        {.name = "config_rate_holding_nul", .config = std::string("12.5\0x\r\n0.3\r\n\r\n", 15), .keys = record,
         .message = "$  32.00", .logAfter = goodLine + newLine},
        {.name = "config_rate_holding_non_ascii", .config = "12.5\xe9\r\n0.3\r\n\r\n", .status = 106,
         .message = "Runtime error 106 at readReal MARLEK.CFG."},
        {.name = "config_directory_non_ascii_missing", .log = missing,
         .config = goodConfig.substr(0, 38) + "d\xe4t\xe4/\r\n", .keys = record, .status = 3,
         .message = "Runtime error 003 at lockFile d"},
        {.name = "log_letters_in_a_number", .log = "THUJAN9 0 2 1992 1 3o" + rates + "\r\n",
         .status = 106, .message = "Runtime error 106 at readInteger MARLEK.DAT."},
        {.name = "log_negative_integer", .log = "THUJAN9 0 2 1992 -1 0" + rates + "\r\n",
         .status = 106, .message = "Runtime error 106 at readInteger MARLEK.DAT."},
        {.name = "log_integer_over_65535", .log = goodLine + "THUJAN9 0 2 65536 1 0" + rates + "\r\n",
         .status = 106, .message = "Runtime error 106 at readInteger MARLEK.DAT."},
        {.name = "log_real_too_large_for_the_type", .log = "THUJAN9 0 2 1992 1 0 1E39 0.3\r\n",
         .status = 106, .message = "Runtime error 106 at readReal MARLEK.DAT."},
        {.name = "log_real_beyond_what_reads_back", .log = "THUJAN9 0 2 1992 1 0 10E63 0.3\r\n",
         .status = 106, .message = "Runtime error 106 at readReal MARLEK.DAT."},
        // The reals fit the type, but no whole number of cents holds the charge.
        {.name = "log_charge_beyond_the_cents", .log = "THUJAN9 0 2 1992 1 0 1E30 0.3\r\n",
         .status = 207, .message = "Runtime error 207 at roundToInteger."},
        {.name = "log_missing_field", .log = "THUJAN9 0 2 1992 1 0  1.2500000000E+01\r\n" + goodLine,
         .status = 106, .message = "Runtime error 106 at readReal MARLEK.DAT."},
        {.name = "log_line_of_a_megabyte_of_trailing_words",
         .log = "THUJAN9 0 2 1992 1 0" + rates + " " + huge(1 << 20, 'x') + "\r\n" + otherLine,
         .message = "$  25.60"},
        {.name = "log_number_of_a_megabyte", .log = "THUJAN9 0 2 1992 " + huge(1 << 20, '1') + " 0" + rates + "\r\n",
         .status = 106, .message = "Runtime error 106 at readInteger MARLEK.DAT."},
        {.name = "log_ctrl_z_in_the_middle_ends_it", .log = goodLine + "\x1a" + otherLine,
         .message = "$  12.80"},
        {.name = "log_nul_and_non_ascii_names_kept", .log = std::string("T\0UJAN9 0 2 1992 1 0", 20) + rates + "\r\n" +
                                                            "\xe9\x80\xffJAN10 0 2 1992 1 0" + rates + "\r\n",
         .keys = record, .message = "$  44.80",
         .logAfter = std::string("T\0UJAN9 0 2 1992 1 0", 20) + rates + "\r\n" + "\xe9\x80\xffJAN10 0 2 1992 1 0" +
                     rates + "\r\n" + newLine},
        {.name = "log_non_ascii_month_is_no_month",
         .log = goodLine + "THU\xc9\x41N10 0 2 1992 1 0" + rates + "\r\n", .message = "$  12.80"},
        {.name = "log_cr_only_line_ends", .log = "THUJAN9 0 2 1992 1 0" + rates + "\r" + "THUJAN10 0 2 1992 1 0" + rates + "\r",
         .keys = record, .message = "$  44.80", .logAfter = goodLine + otherLine + newLine},
        {.name = "log_lf_only_line_ends", .log = "THUJAN9 0 2 1992 1 0" + rates + "\n" + "THUJAN10 0 2 1992 1 0" + rates + "\n",
         .keys = record, .message = "$  44.80", .logAfter = goodLine + otherLine + newLine},
    };

    // The disk full, an I/O error and a read-only file system at the write
    // and the flush of the new file, its rename, and the flush of the
    // directory after the rename (the new file is in place by then).
    struct Fault {
        const char* errorName;
        // Both the exit status and, as three digits, the number in the error line.
        int status;
    };
    const Fault faults[] = {{"ENOSPC", 101}, {"EIO", 162}, {"EROFS", 150}};
    struct Step {
        const char* name;
        const char* calls;
        // Counts the matching calls from the moment strace attaches. The first fsync is that of
        // the new file, the second that of the directory, which is why the two fsync steps differ
        // only in this number.
        int when;
        // True when the rename has already succeeded as the fault strikes. The program still ends
        // with an error, but the new content must be there.
        bool committed;
    };
    const Step steps[] = {{"write", "write", 1, false},
                          {"fsync", "fsync", 1, false},
                          {"rename", "rename,renameat,renameat2", 1, false},
                          {"directory_fsync", "fsync", 2, true}};
    for (const Fault& f : faults) {
        for (const Step& step : steps) {
            // For EIO at directory_fsync this gives "fsync:error=EIO:when=2".
            std::string rule = std::string(step.calls) + ":error=" + f.errorName + ":when=" + std::to_string(step.when);
            char number[8];
            std::snprintf(number, sizeof number, "%03d", f.status);
            // One key, the "130", is typed untraced, so the fault is armed just before the ENTER
            // that writes the log.
            BadInput logRow{.name = std::string("recording_") + f.errorName + "_at_" + step.name,
                            .keys = record, .keysBeforeFault = 1, .inject = rule, .status = f.status,
                            .message = std::string("Runtime error ") + number + " at "};
            // Otherwise logAfter stays empty, which demands the old log byte for byte.
            if (step.committed) logRow.logAfter = goodLine + newLine;
            BadInput configRow{.name = std::string("rates_save_") + f.errorName + "_at_" + step.name,
                               .keys = ratesSave, .keysBeforeFault = 3, .inject = rule, .status = f.status,
                               .message = std::string("Runtime error ") + number + " at "};
            if (step.committed) configRow.configAfter = savedConfig;
            rows.push_back(logRow);
            rows.push_back(configRow);
        }
    }
    return rows;
}

// An empty content still goes to writeFileBytes, which is how config_empty_file differs from a
// missing configuration.
void layOut(const std::string& path, const std::string& content) {
    if (content == missing) return;
    if (content == directory) {
        ::mkdir(path.c_str(), 0755);
        return;
    }
    writeFileBytes(path, content);
}

// The reverse of layOut, so that states before and after compare as strings. Any failure of stat
// counts as missing, and a directory is recognised as such without looking at what it holds.
std::string contentOf(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return missing;
    if (S_ISDIR(info.st_mode)) return directory;
    return readFileBytes(path);
}

// The screen as one text, rows joined, so that a line that wrapped still reads whole.
std::string screenText(const Session& s) {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += rowText(s, row);
    return text;
}

// What a row's message and files were, for the closing tally.
std::string shortened(const std::string& text) {
    // 57 characters and the three dots make 60, so the result is never longer than the limit
    // tested.
    return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

// Takes every row through the same course: lay out the files, start, type the keys with the tracer
// attached on the way if there is a fault, wait for the end, then compare screen, status, terminal
// and files. A failed ASSERT leaves the whole test, so later rows are not tried; a failed EXPECT
// lets the row and the table go on.
TEST(BadInputMatrix, EndsCleanlyOrWorksAndKeepsTheFiles) {
    int worked = 0, failedCleanly = 0;
    for (const BadInput& row : table()) {
        SCOPED_TRACE(row.name);
        // Declared before the session and the tracer, so it is destroyed after them, and each row
        // starts in a directory of its own.
        TempDir dir;
        layOut(dir.path + "/MARLEK.DAT", row.log);
        layOut(dir.path + "/MARLEK.CFG", row.config);
        // Read back from disk before the program starts, so that "as before" means what was really
        // there, including a missing file or a directory.
        const std::string logBefore = contentOf(dir.path + "/MARLEK.DAT");
        const std::string configBefore = contentOf(dir.path + "/MARLEK.CFG");

        Session s;
        s.limit = std::chrono::seconds(15);
        ASSERT_TRUE(startSession(s, dir.path));
        Tracer tracer;
        // Stops early once the program has ended, as it may on a damaged file at start-up; the
        // remaining keys would have nobody to read them.
        for (std::size_t k = 0; k < row.keys.size() && !hasExited(s); ++k) {
            // Attaching this late keeps the calls of the start and of the lead-up keys out of the
            // count in the rule, so "when=1" means the first such call of the change itself.
            if (!row.inject.empty() && static_cast<int>(k) == row.keysBeforeFault) {
                TraceOptions trace;
                trace.paths = tracedPaths(dir.path, {"MARLEK.DAT", "SORTFILE.DAT", "MARLEK.CFG", "MARLEK.TMP"});
                // "rename,renameat,renameat2:error=EIO:when=1" yields "rename,renameat,renameat2".
                trace.calls = row.inject.substr(0, row.inject.find(':'));
                trace.inject = row.inject;
                ASSERT_TRUE(attachTracer(tracer, s, dir.path, trace));
            }
            ASSERT_TRUE(typeKeys(s, row.keys[k]));
        }
        ASSERT_TRUE(waitForExit(s));
        // Rows without a fault never attached a tracer and have none to finish.
        if (tracer.pid > 0) {
            EXPECT_TRUE(finishTracer(tracer));
        }

        const std::string shown = screenText(s);
        EXPECT_EQ(exitStatus(s), row.status) << screenDump(s);
        EXPECT_NE(shown.find(row.message), std::string::npos)
            << "the screen lacks \"" << row.message << "\"\n" << screenDump(s);
        // Taken from the actual status, not the expected one, so a row that fails unexpectedly is
        // also checked for leftovers and tallied as failed.
        const bool failed = exitStatus(s) != 0;
        // The same first and last position means the text occurs at most once; that it occurs at
        // all is left to the message check above.
        if (failed) {
            // One error line, and nothing left behind.
            EXPECT_EQ(shown.find("Runtime error"), shown.rfind("Runtime error")) << screenDump(s);
            EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT"));
            EXPECT_FALSE(fileExists(dir.path + "/MARLEK.TMP"));
        }
        const TerminalState t = terminalState(s);
        // Holds for every row, whether it worked or failed.
        EXPECT_TRUE(t.cursorVisible && t.autowrap && t.penReset && t.modesAsFound);
        EXPECT_EQ(contentOf(dir.path + "/MARLEK.DAT"), row.logAfter.empty() ? logBefore : row.logAfter);
        EXPECT_EQ(contentOf(dir.path + "/MARLEK.CFG"), row.configAfter.empty() ? configBefore : row.configAfter);
        ++(failed ? failedCleanly : worked);
        // The error text is looked up with a fallback to position 0, since substr throws when
        // given npos, which would end the test instead of reporting the row.
        std::printf("[ bad input ] %-48s %s, \"%s\"\n", row.name.c_str(), endOf(s).c_str(),
                    shortened(failed ? shown.substr(shown.find("Runtime error") == std::string::npos
                                                        ? 0 : shown.find("Runtime error"), 60)
                                     : row.message).c_str());
    }
    std::printf("[ bad input ] %d rows worked, %d ended with a runtime error\n", worked, failedCleanly);
}

}  // namespace

// merge-file and merge end to end: the real binary on real files, its
// status, what it prints and the bytes it leaves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "testing/example_entries.h"
#include "testing/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Day n of December 2026 at 10:00, n minutes on line, in the writer's form.
std::string line(int n) {
    static const char* const weekdays[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    return logLineOf({.weekday = weekdays[n % 7], .day = n, .month = "DEC", .year = 2026, .hour = 10,
                      .minute = 0, .hoursOnLine = 0, .minutesOnLine = n});
}

std::string lines(const std::vector<int>& days) {
    std::string text;
    for (int n : days) text += line(n);
    return text;
}

// The same entries with LF line ends and numbers as a hand would type them.
std::string typed(const std::vector<int>& days) {
    std::string text;
    for (int n : days) {
        std::string l = line(n);
        l.replace(l.find("  1.2500000000E+01  3.0000000000E-01\r\n"), std::string::npos, " 12.50 .3\n");
        text += l;
    }
    return text;
}

// The row merge prints for day n's entry.
std::string row(int n) {
    static const char* const weekdays[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    char text[64];
    std::snprintf(text, sizeof text, "10:00a   %s %02d DEC 26   00:%02d   $ %6.2f", weekdays[n % 7], n, n,
                  n * 12.8 / 60 + 0.0000001);
    return text;
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

struct MergeFileCase {
    const char* name;
    std::string ours, base, theirs, merged;
};

// Entries added on either side come in, once when added on both; deletes on
// either side hold; the result is in date order and in the writer's form
// whatever the line ends of the three. Nothing on standard output.
TEST(MergeFile, MergesTheEntriesOfTheThree) {
    const MergeFileCase cases[] = {
        {"added on both sides", lines({1, 2, 5}), lines({1, 2}), lines({1, 2, 3}), lines({1, 2, 3, 5})},
        {"added the same on both", lines({1, 4}), lines({1}), lines({1, 4}), lines({1, 4})},
        {"deleted here, added there", lines({2}), lines({1, 2}), lines({1, 2, 3}), lines({2, 3})},
        {"deleted on both", lines({2}), lines({1, 2}), lines({2}), lines({2})},
        {"LF lines", typed({1, 2, 5}), typed({1, 2}), typed({1, 2, 3}), lines({1, 2, 3, 5})},
        {"one run twice", lines({1}) + line(6), lines({1}), lines({1}) + line(6) + line(6),
         lines({1}) + line(6) + line(6)},
        {"a new base", lines({1}), "", lines({2}), lines({1, 2})},
    };
    for (const MergeFileCase& c : cases) {
        TempDir dir;
        putFile(dir.path + "/.merge_file_A", c.ours);
        putFile(dir.path + "/.merge_file_O", c.base);
        putFile(dir.path + "/.merge_file_B", c.theirs);
        CommandResult result = runMarlek(dir.path, {"merge-file", ".merge_file_A", ".merge_file_O", ".merge_file_B"});
        EXPECT_EQ(result.status, 0) << c.name << result.err;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(fileBytes(dir.path + "/.merge_file_A"), c.merged) << c.name;
        EXPECT_EQ(fileBytes(dir.path + "/.merge_file_O"), c.base) << c.name;
        EXPECT_EQ(fileBytes(dir.path + "/.merge_file_B"), c.theirs) << c.name;
        EXPECT_EQ(directoryNames(dir.path),
                  (std::vector<std::string>{".merge_file_A", ".merge_file_B", ".merge_file_O", "MARLEK.LCK"}))
            << c.name;
    }
}

// One entry corrected two ways: both corrections kept, the conflict named
// on standard error, status 1.
TEST(MergeFile, ACorrectionMadeTwoWaysIsAConflict) {
    TempDir dir;
    std::string corrected = line(3);
    corrected.replace(corrected.find(" 2026 0 3 "), 10, " 2026 0 9 ");
    putFile(dir.path + "/ours", lines({1, 2}) + corrected);
    putFile(dir.path + "/base", lines({1, 2, 3}));
    putFile(dir.path + "/theirs", lines({1, 2, 4}));
    CommandResult result = runMarlek(dir.path, {"merge-file", "ours", "base", "theirs"});
    EXPECT_EQ(result.status, 0) << result.err;  // a delete there, a correction here: no conflict

    std::string other = line(3);
    other.replace(other.find(" 2026 0 3 "), 10, " 2026 0 7 ");
    putFile(dir.path + "/ours", lines({1, 2}) + corrected);
    putFile(dir.path + "/theirs", lines({1, 2}) + other);
    result = runMarlek(dir.path, {"merge-file", "ours", "base", "theirs"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "marlek: conflict: \"10:00a   THU 03 DEC 26   00:03   $   0.64\" corrected two ways, both kept: "
              "\"10:00a   THU 03 DEC 26   00:09   $   1.92\" (ours), "
              "\"10:00a   THU 03 DEC 26   00:07   $   1.49\" (theirs)\n");
    EXPECT_EQ(fileBytes(dir.path + "/ours"), lines({1, 2}) + corrected + other);
}

// A damaged line in any of the three: 106, the file and the line named,
// nothing written. A file that is not there: its runtime error.
TEST(MergeFile, BadInputChangesNothing) {
    const std::string bad = lines({1}) + "THUDEC10 0 3 2026 0 x  1.2500000000E+01  3.0000000000E-01\r\n";
    for (const char* damaged : {"ours", "base", "theirs"}) {
        TempDir dir;
        for (const char* name : {"ours", "base", "theirs"})
            putFile(dir.path + "/" + name, std::string(name) == damaged ? bad : typed({1, 2}));
        CommandResult result = runMarlek(dir.path, {"merge-file", "ours", "base", "theirs"});
        EXPECT_EQ(result.status, 106) << damaged;
        EXPECT_EQ(result.err, "marlek: " + std::string(damaged) + " line 2: not a number in the minutes field\n");
        EXPECT_EQ(fileBytes(dir.path + "/ours"), std::string("ours") == damaged ? bad : typed({1, 2}));
        EXPECT_FALSE(pathPresent(dir.path + "/SORTFILE.DAT"));
    }
    TempDir dir;
    putFile(dir.path + "/ours", typed({1}));
    putFile(dir.path + "/base", typed({1}));
    CommandResult result = runMarlek(dir.path, {"merge-file", "ours", "base", "theirs"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "marlek: theirs: No such file or directory\nmarlek: Runtime error 002 at openForReading theirs.\n");
    EXPECT_EQ(fileBytes(dir.path + "/ours"), typed({1}));
    result = runMarlek(dir.path, {"merge-file", "nothing", "base", "ours"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_FALSE(pathPresent(dir.path + "/nothing"));
}

// merge folds copies into the data directory's log: a row for each entry
// added or removed, then the count; --dry-run prints the same and changes
// nothing; --remove removes each copy once the log holds its entries.
TEST(Merge, FoldsCopiesIntoTheLog) {
    TempDir dir;
    const std::string log = dir.path + "/MARLEK.DAT";
    putFile(log, lines({1, 3}));
    putFile(dir.path + "/first.DAT", typed({1, 2, 3}));
    putFile(dir.path + "/second.DAT", lines({3, 4, 4}));
    const std::string expectedOut = "+ " + row(2) + "\n+ " + row(4) + "\n+ " + row(4) + "\n3 added, 0 removed\n";

    const ino_t before = inodeOf(log);
    CommandResult dry = runMarlek(dir.path, {"merge", "--dry-run", "--remove", "first.DAT", "second.DAT"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, expectedOut);
    EXPECT_EQ(fileBytes(log), lines({1, 3}));
    EXPECT_EQ(inodeOf(log), before);
    EXPECT_TRUE(pathPresent(dir.path + "/first.DAT"));
    // A dry run takes no lock: not even MARLEK.LCK is made.
    EXPECT_FALSE(pathPresent(dir.path + "/MARLEK.LCK"));

    CommandResult result = runMarlek(dir.path, {"merge", "first.DAT", "second.DAT"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expectedOut);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(fileBytes(log), lines({1, 2, 3, 4, 4}));
    EXPECT_TRUE(pathPresent(dir.path + "/second.DAT"));

    // Again: nothing to add, nothing written.
    const ino_t merged = inodeOf(log);
    result = runMarlek(dir.path, {"merge", "--remove", "first.DAT", "second.DAT"});
    EXPECT_EQ(result.out, "0 added, 0 removed\n");
    EXPECT_EQ(inodeOf(log), merged);
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));

    // Into no log, in a data directory of MARLEK.CFG's.
    TempDir other;
    fs::create_directory(other.path + "/data");
    putFile(other.path + "/MARLEK.CFG", "12.5\r\n0.3\r\ndata/\r\n");
    putFile(other.path + "/copy", lines({2}));
    result = runMarlek(other.path, {"merge", "copy"});
    EXPECT_EQ(result.out, "+ " + row(2) + "\n1 added, 0 removed\n");
    EXPECT_EQ(fileBytes(other.path + "/data/MARLEK.DAT"), lines({2}));
}

// One copy named twice, or by two names, is merged and removed once.
TEST(Merge, ACopyNamedTwiceIsOneCopy) {
    TempDir dir;
    putFile(dir.path + "/MARLEK.DAT", lines({1}));
    putFile(dir.path + "/w.DAT", lines({2}));
    CommandResult result = runMarlek(dir.path, {"merge", "--remove", "w.DAT", "./w.DAT", "w.DAT"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "+ " + row(2) + "\n1 added, 0 removed\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(fileBytes(dir.path + "/MARLEK.DAT"), lines({1, 2}));
    EXPECT_FALSE(pathPresent(dir.path + "/w.DAT"));
}

// With --base, deletes made in the other copy hold too; a correction made
// two ways is a conflict, status 1.
TEST(Merge, ThreeWayFromABase) {
    TempDir dir;
    const std::string log = dir.path + "/MARLEK.DAT";
    putFile(log, lines({1, 2, 3, 5}));
    putFile(dir.path + "/base", lines({1, 2, 3}));
    putFile(dir.path + "/other", lines({1, 3, 4}));
    CommandResult result = runMarlek(dir.path, {"merge", "--base", "base", "other"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "- " + row(2) + "\n+ " + row(4) + "\n1 added, 1 removed\n");
    EXPECT_EQ(fileBytes(log), lines({1, 3, 4, 5}));

    std::string here = line(3), there = line(3);
    here.replace(here.find(" 2026 0 3 "), 10, " 2026 0 9 ");
    there.replace(there.find(" 2026 0 3 "), 10, " 2026 0 7 ");
    putFile(log, lines({1}) + here);
    putFile(dir.path + "/other", lines({1}) + there);
    result = runMarlek(dir.path, {"merge", "--base", "base", "other"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "+ 10:00a   THU 03 DEC 26   00:07   $   1.49\n1 added, 0 removed\n");
    EXPECT_NE(result.err.find("marlek: conflict: \"10:00a   THU 03 DEC 26   00:03   $   0.64\" corrected two ways"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("(the log), \"10:00a   THU 03 DEC 26   00:07   $   1.49\" (other)\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(fileBytes(log), lines({1}) + here + there);
}

// A damaged line anywhere: 106, nothing written, no copy removed. The log
// itself is never taken for a copy.
TEST(Merge, BadInputChangesNothing) {
    TempDir dir;
    const std::string log = dir.path + "/MARLEK.DAT";
    const std::string bad = lines({1}) + "THUDEC10 0 3 2026\r\n";
    putFile(log, lines({1}));
    putFile(dir.path + "/copy", bad);
    CommandResult result = runMarlek(dir.path, {"merge", "--remove", "copy"});
    EXPECT_EQ(result.status, 106);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "marlek: copy line 2: nothing in the hours field\n");
    EXPECT_EQ(fileBytes(dir.path + "/copy"), bad);
    EXPECT_EQ(fileBytes(log), lines({1}));

    putFile(dir.path + "/copy", lines({2}));
    putFile(log, bad);
    result = runMarlek(dir.path, {"merge", "--remove", "copy"});
    EXPECT_EQ(result.status, 106);
    EXPECT_EQ(result.err, "marlek: MARLEK.DAT line 2: nothing in the hours field\n");
    EXPECT_TRUE(pathPresent(dir.path + "/copy"));
    EXPECT_EQ(fileBytes(log), bad);

    // By any name: the program matches names regardless of letter case.
    putFile(log, lines({1}));
    fs::create_symlink("MARLEK.DAT", dir.path + "/link");
    for (const char* name : {"./MARLEK.DAT", "marlek.dat", "link"}) {
        result = runMarlek(dir.path, {"merge", "--remove", "copy", name});
        EXPECT_EQ(result.status, 64) << name;
        EXPECT_EQ(result.out, "") << name;
        EXPECT_EQ(result.err, "marlek: merge: " + std::string(name) + " is the log itself\n");
        EXPECT_EQ(fileBytes(log), lines({1}));
        EXPECT_TRUE(pathPresent(dir.path + "/copy"));
    }
}

// Lines whose numbers read but whose date report cannot tell, in the
// writer's form, each with the message's words after "line N: ".
struct DamagedDate {
    const char* name;
    std::string line;
    const char* what;
};

std::string writersLine(const char* stamp) {
    return std::string(stamp) + " 0 5  1.2500000000E+01  3.0000000000E-01\r\n";
}

const DamagedDate damagedDates[] = {
    {"a month name not in the table", writersLine("SUNDXC10 0 20 2026"), "not a month name in the month field"},
    {"a month name in small letters", writersLine("SUNdec10 0 20 2026"), "not a month name in the month field"},
    {"hour 24", writersLine("SUNDEC24 0 20 2026"), "not an hour of the day in the hour field"},
    {"minute 60", writersLine("SUNDEC10 60 20 2026"), "not a minute of the hour in the minute field"},
    {"day 0", writersLine("SUNDEC10 0 0 2026"), "not a day of its month in the day field"},
    {"day 32", writersLine("SUNDEC10 0 32 2026"), "not a day of its month in the day field"},
    {"31 April", writersLine("THUAPR10 0 31 2026"), "not a day of its month in the day field"},
    {"29 February of a common year", writersLine("MONFEB10 0 29 2027"), "not a day of its month in the day field"},
    {"29 February 1900", writersLine("THUFEB10 0 29 1900"), "not a day of its month in the day field"},
};

// A line report refuses is refused by every merge that would take it in:
// 106, the file (or merge-file's side) and the line named, every file as it
// was, nothing beside them.
TEST(DamagedLines, NoMergeTakesInALineThatReportRefuses) {
    const std::string good = lines({1, 2});
    for (const DamagedDate& c : damagedDates) {
        const std::string damaged = good + c.line + line(5);
        const std::string message = std::string(" line 3: ") + c.what + "\n";

        TempDir dir;
        putFile(dir.path + "/MARLEK.DAT", damaged);
        CommandResult result = runMarlek(dir.path, {"report"});
        EXPECT_EQ(result.status, 106) << c.name;
        EXPECT_EQ(result.err, "marlek: MARLEK.DAT" + message) << c.name;
        EXPECT_EQ(fileBytes(dir.path + "/MARLEK.DAT"), damaged) << c.name;

        // merge, the damaged file as a copy and as the base.
        putFile(dir.path + "/MARLEK.DAT", good);
        putFile(dir.path + "/copy", damaged);
        putFile(dir.path + "/other", lines({1, 2, 3}));
        const std::vector<std::string> names = directoryNames(dir.path);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"merge", "--remove", "other", "copy"},
              std::vector<std::string>{"merge", "--dry-run", "copy"},
              std::vector<std::string>{"merge", "--remove", "--base", "copy", "other"}}) {
            result = runMarlek(dir.path, arguments);
            EXPECT_EQ(result.status, 106) << c.name << " " << arguments[1];
            EXPECT_EQ(result.out, "") << c.name;
            EXPECT_EQ(result.err, "marlek: copy" + message) << c.name;
            EXPECT_EQ(fileBytes(dir.path + "/MARLEK.DAT"), good) << c.name;
            EXPECT_EQ(fileBytes(dir.path + "/copy"), damaged) << c.name;
            EXPECT_EQ(fileBytes(dir.path + "/other"), lines({1, 2, 3})) << c.name;
            EXPECT_EQ(directoryNames(dir.path), names) << c.name;
        }

        // merge-file, the damaged file on each side in turn, with git's %P
        // and without.
        for (const char* side : {"ours", "base", "theirs"}) {
            TempDir git;
            for (const char* name : {"ours", "base", "theirs"})
                putFile(git.path + "/.merge_file_" + name, std::string(name) == side ? damaged : good);
            for (const std::string path : {"data/MARLEK.DAT", ""}) {
                std::vector<std::string> arguments = {"merge-file", ".merge_file_ours", ".merge_file_base",
                                                      ".merge_file_theirs"};
                if (!path.empty()) arguments.push_back(path);
                result = runMarlek(git.path, arguments);
                EXPECT_EQ(result.status, 106) << c.name << ", " << side;
                EXPECT_EQ(result.out, "") << c.name;
                EXPECT_EQ(result.err, "marlek: " + std::string(side) + (path.empty() ? "" : " of " + path) + message)
                    << c.name;
                for (const char* name : {"ours", "base", "theirs"})
                    EXPECT_EQ(fileBytes(git.path + "/.merge_file_" + name), std::string(name) == side ? damaged : good)
                        << c.name << ", " << side << ": " << name;
                EXPECT_FALSE(pathPresent(git.path + "/SORTFILE.DAT")) << c.name;
            }
        }
    }
}

// The data directory's own log is read as it always was: a line of it whose
// date report cannot tell stays, and a good copy still comes in.
TEST(DamagedLines, TheLogsOwnLinesStayAsTheyAre) {
    for (const DamagedDate& c : damagedDates) {
        TempDir dir;
        putFile(dir.path + "/MARLEK.DAT", lines({1}) + c.line);
        putFile(dir.path + "/copy", lines({1, 2}));
        CommandResult result = runMarlek(dir.path, {"merge", "copy"});
        EXPECT_EQ(result.status, 0) << c.name << result.err;
        EXPECT_EQ(result.out, "+ " + row(2) + "\n1 added, 0 removed\n") << c.name;
        const std::string log = fileBytes(dir.path + "/MARLEK.DAT");
        EXPECT_NE(log.find(c.line), std::string::npos) << c.name;
        EXPECT_EQ(log.size(), (lines({1, 2}) + c.line).size()) << c.name;
    }
}

// A synced folder: each device recorded while apart, and Syncthing kept the
// older copy as a conflict copy beside the log. merge --remove folds them in
// and clears them away; an older version kept by staggered versioning serves
// as the base, so that a delete on the other device holds.
TEST(Merge, SyncthingConflictCopies) {
    TempDir dir;
    const std::string log = dir.path + "/MARLEK.DAT";
    putFile(log, lines({1, 2, 3, 6}));
    const std::string first = "MARLEK.sync-conflict-20261224-101500-7ABCDEF.DAT";
    const std::string second = "MARLEK.sync-conflict-20261225-080000-QRSTUVW.DAT";
    putFile(dir.path + "/" + first, lines({1, 2, 3, 4}));
    putFile(dir.path + "/" + second, lines({1, 2, 3, 5}));
    CommandResult result = runMarlek(dir.path, {"merge", "--remove", first, second});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "+ " + row(4) + "\n+ " + row(5) + "\n2 added, 0 removed\n");
    EXPECT_EQ(fileBytes(log), lines({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));

    fs::create_directory(dir.path + "/.stversions");
    const std::string version = ".stversions/MARLEK~20261224-101500.DAT";
    putFile(dir.path + "/" + version, lines({1, 2, 3, 4, 5, 6}));
    putFile(dir.path + "/" + first, lines({1, 3, 4, 5, 6, 7}));
    result = runMarlek(dir.path, {"merge", "--remove", "--base", version, first});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "- " + row(2) + "\n+ " + row(7) + "\n1 added, 1 removed\n");
    EXPECT_EQ(fileBytes(log), lines({1, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(pathPresent(dir.path + "/" + first));
    EXPECT_TRUE(pathPresent(dir.path + "/" + version));
}

// Every file of dir, name and bytes, for "each file as it was": what the
// links name is read through them.
std::vector<std::pair<std::string, std::string>> everyFile(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : directoryNames(dir)) {
        const fs::path path = dir + "/" + name;
        files.emplace_back(name, fs::is_symlink(path) ? "-> " + fs::read_symlink(path).string()
                                 : fs::is_regular_file(path) ? fileBytes(path.string())
                                                             : std::string("(not a file)"));
    }
    return files;
}

// One line of 16 MB with no line break, beside entries: merge, merge-file
// and report each refuse it with 106, the file and the line named, and
// nothing is written. (How long it takes is measured in bench/.)
TEST(Merge, ALongLineIsRefusedWithNothingWritten) {
    const std::string longLine = lines({1, 2}) + std::string(16 << 20, 'x') + "\r\n" + lines({4});
    struct LongLineCase {
        const char* where;
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> files;
        std::string named;
    };
    const LongLineCase cases[] = {
        {"report", {"report"}, {{"MARLEK.DAT", longLine}}, "MARLEK.DAT"},
        {"merge", {"merge", "--remove", "copy"}, {{"MARLEK.DAT", lines({1})}, {"copy", longLine}}, "copy"},
        {"merge, the log", {"merge", "copy"}, {{"MARLEK.DAT", longLine}, {"copy", lines({5})}}, "MARLEK.DAT"},
        {"merge-file", {"merge-file", "ours", "base", "theirs"},
         {{"ours", lines({1})}, {"base", lines({1})}, {"theirs", longLine}}, "theirs"},
        {"merge-file, ours", {"merge-file", "ours", "base", "theirs"},
         {{"ours", longLine}, {"base", lines({1})}, {"theirs", lines({1, 5})}}, "ours"},
    };
    for (const LongLineCase& c : cases) {
        TempDir dir;
        for (const auto& [name, bytes] : c.files) putFile(dir.path + "/" + name, bytes);
        const auto before = everyFile(dir.path);
        CommandResult result = runMarlek(dir.path, c.arguments);
        EXPECT_EQ(result.status, 106) << c.where;
        EXPECT_EQ(result.out, "") << c.where;
        EXPECT_EQ(result.err, "marlek: " + c.named + " line 3: not a number in the hour field\n") << c.where;
        auto after = everyFile(dir.path);
        std::erase_if(after, [](const auto& file) { return file.first == "MARLEK.LCK"; });
        EXPECT_TRUE(after == before) << c.where;
    }
}

// The base is no copy to remove: merge --base X --remove X, by the same
// name, a link or a hard link, is a usage error before anything is read,
// dry run or not, every file as it was. Without --remove it merges.
TEST(Merge, TheBaseIsNoCopyToRemove) {
    for (const char* copy : {"base.DAT", "./base.DAT", "BASE.DAT", "link.DAT", "hard.DAT"}) {
        for (bool dryRun : {false, true}) {
            TempDir dir;
            putFile(dir.path + "/MARLEK.DAT", lines({1, 2}));
            putFile(dir.path + "/base.DAT", lines({1, 2, 3}));
            fs::create_symlink("base.DAT", dir.path + "/link.DAT");
            fs::create_hard_link(dir.path + "/base.DAT", dir.path + "/hard.DAT");
            const auto before = everyFile(dir.path);
            std::vector<std::string> arguments = {"merge", "--base", "base.DAT", "--remove", copy};
            if (dryRun) arguments.insert(arguments.begin() + 1, "--dry-run");
            CommandResult result = runMarlek(dir.path, arguments);
            EXPECT_EQ(result.status, 64) << copy;
            EXPECT_EQ(result.out, "") << copy;
            EXPECT_EQ(result.err, "marlek: merge: " + std::string(copy) + " is the base, which --remove would remove\n")
                << copy;
            EXPECT_TRUE(everyFile(dir.path) == before) << copy << " dry run " << dryRun;
        }
    }
    TempDir dir;
    putFile(dir.path + "/MARLEK.DAT", lines({1, 2}));
    putFile(dir.path + "/base.DAT", lines({1, 2, 3}));
    CommandResult result = runMarlek(dir.path, {"merge", "--base", "base.DAT", "base.DAT"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "0 added, 0 removed\n");
    EXPECT_EQ(fileBytes(dir.path + "/MARLEK.DAT"), lines({1, 2}));
}

// The files kept beside the log are no copies that --remove may take: the
// lock gone while held would let two rewrites run at once, a leftover
// SORTFILE.DAT is renamed over the log before the removal, and the open
// sessions, empty when read, may hold one by then. Nor are a synced log's:
// its setting, its positions, their replacements, the synced folder and
// every journal in it (a journal removed is removed on every machine), each
// of which would otherwise end the merge as a damaged log, or go when empty.
// Refused by any name, in a dry run too, in the data directory that
// MARLEK.CFG names, with nothing written or removed. Merged without
// --remove, each is read as any copy: the leftover adds what it holds, the
// lock nothing.
TEST(Merge, TheFilesBesideTheLogAreNoCopiesToRemove) {
    struct OwnCase {
        const char* named;
        const char* what;
        bool elsewhere;  // the data directory is data/, as MARLEK.CFG says
    };
    const char* const setting = "the sync setting (the machine id and the synced folder)";
    const char* const positions = "the journal positions (how far each journal is applied)";
    const char* const journal = "a journal of the synced folder";
    const OwnCase cases[] = {
        {"MARLEK.LCK", "the lock of the log", false},
        {"./marlek.lck", "the lock of the log", false},
        {"SORTFILE.DAT", "where the log's replacement is written", false},
        {"data/MARLEK.LCK", "the lock of the log", true},
        {"data/SORTFILE.DAT", "where the log's replacement is written", true},
        {"MARLEK.ON", "the file of the open sessions", false},
        {"data/sessions.tmp", "where the open sessions' replacement is written", true},
        {"MARLEK.SYN", setting, false},
        {"data/marlek.syn", setting, true},
        {"SYNCFILE.TMP", "where the sync setting's replacement is written", false},
        {"MARLEK.POS", positions, false},
        {"data/MARLEK.POS", positions, true},
        {"data/posfile.tmp", "where the journal positions' replacement is written", true},
        {"Sync", "the synced folder", false},
        {"./Sync/", "the synced folder", true},
        {"Sync/3F9A2C7B.JNL", journal, false},
        {"Sync/5b0c11d2.jnl", journal, true},
        {"journal.DAT", journal, false},  // a link to one
        {"Sync/3F9A2C7B.TMP", "where a journal's replacement is written", false},
    };
    const std::string header = "JOURNAL 3F9A2C7B 1 0\r\n";
    for (const OwnCase& c : cases) {
        for (bool dryRun : {false, true}) {
            TempDir dir;
            std::string data = dir.path;
            if (c.elsewhere) {
                putFile(dir.path + "/MARLEK.CFG", "12.5\r\n0.3\r\ndata/\r\n");
                data += "/data";
                fs::create_directory(data);
            }
            putFile(data + "/MARLEK.DAT", lines({1}));
            putFile(data + "/MARLEK.LCK", "");
            putFile(data + "/SORTFILE.DAT", lines({1, 2}));  // left by a rewrite cut short
            putFile(data + "/MARLEK.ON", "");                 // no session open
            putFile(data + "/SESSIONS.TMP", "");
            // Synced with Sync/ as machine 3F9A2C7B; the replacements are
            // empty, as a crash can leave them, and read as empty logs.
            const std::string folder = dir.path + "/Sync";
            fs::create_directory(folder);
            putFile(data + "/MARLEK.SYN", "3F9A2C7B\r\n" + folder + "\r\n");
            putFile(data + "/SYNCFILE.TMP", "");
            putFile(data + "/MARLEK.POS", "FOLDER " + folder + "\r\nEND\r\n");
            putFile(data + "/POSFILE.TMP", "");
            putFile(folder + "/3F9A2C7B.JNL", header + "+ 3F9A2C7B:1 " + line(1));
            putFile(folder + "/5B0C11D2.JNL", "");
            putFile(folder + "/3F9A2C7B.TMP", "");
            fs::create_symlink(folder + "/3F9A2C7B.JNL", dir.path + "/journal.DAT");
            const auto before = everyFile(dir.path), dataBefore = everyFile(data),
                       folderBefore = everyFile(folder);
            std::vector<std::string> arguments = {"merge", "--remove", c.named};
            if (dryRun) arguments.insert(arguments.begin() + 1, "--dry-run");
            CommandResult result = runMarlek(dir.path, arguments);
            EXPECT_EQ(result.status, 64) << c.named;
            EXPECT_EQ(result.out, "") << c.named;
            EXPECT_EQ(result.err, "marlek: merge: " + std::string(c.named) + " is " + c.what +
                                      ", which --remove would remove\n")
                << c.named;
            EXPECT_TRUE(everyFile(dir.path) == before) << c.named << " dry run " << dryRun;
            EXPECT_TRUE(everyFile(data) == dataBefore) << c.named << " dry run " << dryRun;
            EXPECT_TRUE(everyFile(folder) == folderBefore) << c.named << " dry run " << dryRun;
        }
    }
    TempDir dir;
    putFile(dir.path + "/MARLEK.DAT", lines({1}));
    putFile(dir.path + "/SORTFILE.DAT", lines({1, 2}));
    CommandResult result = runMarlek(dir.path, {"merge", "SORTFILE.DAT"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "+ " + row(2) + "\n1 added, 0 removed\n");
    EXPECT_EQ(fileBytes(dir.path + "/MARLEK.DAT"), lines({1, 2}));
    result = runMarlek(dir.path, {"merge", "MARLEK.LCK"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "0 added, 0 removed\n");
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
}

// One copy by two names, a symbolic link and its target or two hard links:
// its entries come in once, and --remove removes every name it was given;
// a link to the copy named alone goes, and the copy it names stays.
TEST(Merge, RemoveTakesEveryNameOfACopy) {
    struct NamesCase {
        const char* name;
        std::vector<std::string> named;
        std::vector<std::string> left;
    };
    const NamesCase cases[] = {
        {"a link, then its target", {"link.DAT", "w.DAT"}, {"hard.DAT"}},
        {"a target, then its link", {"w.DAT", "link.DAT"}, {"hard.DAT"}},
        {"two hard links", {"hard.DAT", "w.DAT"}, {"link.DAT"}},
        {"every name, one twice", {"w.DAT", "./w.DAT", "hard.DAT", "link.DAT", "W.DAT"}, {}},
        {"the link alone", {"link.DAT"}, {"hard.DAT", "w.DAT"}},
    };
    for (const NamesCase& c : cases) {
        TempDir dir;
        putFile(dir.path + "/MARLEK.DAT", lines({1}));
        putFile(dir.path + "/w.DAT", lines({2, 3}));
        fs::create_symlink("w.DAT", dir.path + "/link.DAT");
        fs::create_hard_link(dir.path + "/w.DAT", dir.path + "/hard.DAT");
        std::vector<std::string> arguments = {"merge", "--remove"};
        arguments.insert(arguments.end(), c.named.begin(), c.named.end());
        CommandResult result = runMarlek(dir.path, arguments);
        EXPECT_EQ(result.status, 0) << c.name << result.err;
        EXPECT_EQ(result.out, "+ " + row(2) + "\n+ " + row(3) + "\n2 added, 0 removed\n") << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(fileBytes(dir.path + "/MARLEK.DAT"), lines({1, 2, 3})) << c.name;
        std::vector<std::string> left = {"MARLEK.DAT", "MARLEK.LCK"};
        left.insert(left.end(), c.left.begin(), c.left.end());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(directoryNames(dir.path), left) << c.name;
        if (pathPresent(dir.path + "/hard.DAT")) {
            EXPECT_EQ(fileBytes(dir.path + "/hard.DAT"), lines({2, 3})) << c.name;
        }
    }
}

// A copy that comes through a pipe, the shell's <(cat copy) or a FIFO, is
// read to its end and merged; with --remove it is a usage error, the pipe
// left unread.
TEST(Merge, ACopyThroughAPipe) {
    TempDir dir;
    const std::string log = dir.path + "/MARLEK.DAT";
    putFile(log, lines({1, 4}));
    putFile(dir.path + "/copy", typed({1, 2, 3}));
    CommandRun shell;
    shell.arguments = {"bash", "-c", "exec \"$0\" merge <(cat copy) --base <(cat base)", marlekBinary()};
    shell.directory = dir.path;
    putFile(dir.path + "/base", lines({1, 4}));
    CommandResult result = runCommand(shell);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "- " + row(4) + "\n+ " + row(2) + "\n+ " + row(3) + "\n2 added, 1 removed\n");
    EXPECT_EQ(fileBytes(log), lines({1, 2, 3}));

    // A FIFO of 3 MB, read in many parts, written as the program reads it;
    // named twice, it is read once (a second open would wait for a writer).
    std::string big;
    for (int i = 0; i < 50000; ++i) big += line(5 + i % 20);
    const std::string fifo = dir.path + "/copy.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out << big;
    });
    result = runMarlek(dir.path, {"merge", "--dry-run", "copy.fifo", "./copy.fifo"});
    writer.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with("\n50000 added, 0 removed\n")) << result.out.substr(result.out.size() - 100);
    EXPECT_EQ(fileBytes(log), lines({1, 2, 3}));

    // The test holds the FIFO's read end, so what the program would read
    // stays in the pipe for the test to find.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int sender = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(sender, 0);
    ASSERT_EQ(::write(sender, line(9).data(), line(9).size()), static_cast<ssize_t>(line(9).size()));
    ::close(sender);
    const auto before = everyFile(dir.path);
    result = runMarlek(dir.path, {"merge", "--remove", "copy", "copy.fifo"});
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "marlek: merge: copy.fifo is a pipe, which --remove cannot remove\n");
    EXPECT_TRUE(everyFile(dir.path) == before);
    std::string unread(256, '\0');
    const ssize_t got = ::read(reader, unread.data(), unread.size());
    ::close(reader);
    EXPECT_EQ(unread.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), line(9));
    shell.arguments = {"bash", "-c", "exec \"$0\" merge --remove <(cat copy)", marlekBinary()};
    result = runCommand(shell);
    EXPECT_EQ(result.status, 64);
    EXPECT_TRUE(result.err.starts_with("marlek: merge: /dev/fd/")) << result.err;
    EXPECT_TRUE(everyFile(dir.path) == before);
}

// A user of the tests' own, made with useradd the first time; false when
// not root.
bool readerUser(uid_t& uid, gid_t& gid) {
    const char* const name = "marlekreader";
    if (::geteuid() != 0) return false;
    if (::getpwnam(name) == nullptr) {
        CommandRun add;
        add.arguments = {"useradd", "-M", "-N", "-s", "/usr/sbin/nologin", name};
        runCommand(add);
    }
    const passwd* user = ::getpwnam(name);
    if (user == nullptr) return false;
    uid = user->pw_uid;
    gid = user->pw_gid;
    return true;
}

// A dry run only reads: merge --dry-run and import --dry-run print what the
// real run prints over a log on a read-only mount and over another user's
// log of mode 0444, where the real run fails (150, 5) with every file as it
// was. No MARLEK.LCK is made.
TEST(Merge, ADryRunOnlyReads) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!readerUser(uid, gid)) GTEST_SKIP() << "needs root, for a mount and a user of its own";
    struct DryCase {
        const char* command;
        std::vector<std::string> arguments;
        std::string out;
    };
    const DryCase commands[] = {
        {"merge", {"merge", "copy"}, "+ " + row(2) + "\n+ " + row(3) + "\n2 added, 0 removed\n"},
        {"import", {"import", "--format", "timeclock", "work.timeclock"}, ""},
    };
    for (const DryCase& c : commands) {
        for (const char* way : {"read-only mount", "another user's 0444 log"}) {
            const bool mounted = std::string(way) == "read-only mount";
            TempDir dir;
            putFile(dir.path + "/MARLEK.DAT", lines({1}));
            putFile(dir.path + "/copy", lines({1, 2, 3}));
            putFile(dir.path + "/work.timeclock", "i 2026/12/20 21:15\no 2026/12/20 22:00\n");
            // What the real run prints where it may write.
            std::string expected = c.out;
            if (expected.empty()) {
                TempDir writable;
                for (const char* name : {"MARLEK.DAT", "work.timeclock"})
                    putFile(writable.path + "/" + name, fileBytes(dir.path + "/" + name));
                expected = runMarlek(writable.path, c.arguments).out;
                ASSERT_NE(expected.find("1 added"), std::string::npos) << expected;
            }
            ASSERT_EQ(::chmod((dir.path + "/MARLEK.DAT").c_str(), 0444), 0);
            ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
            if (!mounted) {
                ASSERT_EQ(::chown(dir.path.c_str(), uid, gid), 0);  // the log stays root's
            }
            const auto before = everyFile(dir.path);
            for (bool dryRun : {true, false}) {
                CommandRun run;
                if (mounted)
                    run.arguments = {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                                     "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && cd \"$0\" && "
                                     "exec \"$@\"",
                                     dir.path};
                else
                    run.arguments = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                                     "--regid=" + std::to_string(gid), "--clear-groups"};
                run.arguments.push_back(marlekBinary());
                run.arguments.push_back(c.arguments[0]);
                if (dryRun) run.arguments.push_back("--dry-run");
                run.arguments.insert(run.arguments.end(), c.arguments.begin() + 1, c.arguments.end());
                run.directory = dir.path;
                CommandResult result = runCommand(run);
                const std::string label = std::string(c.command) + ", " + way + (dryRun ? ", dry run" : "");
                if (dryRun) {
                    EXPECT_EQ(result.status, 0) << label << ": " << result.err;
                    EXPECT_EQ(result.out, expected) << label;
                    EXPECT_EQ(result.err, "") << label;
                    EXPECT_TRUE(everyFile(dir.path) == before) << label;
                } else {
                    // The lock is taken first: on the read-only mount its
                    // file cannot be made, in the user's folder it can.
                    EXPECT_EQ(result.status, mounted ? 150 : 5) << label << ": " << result.err;
                    EXPECT_EQ(result.err, mounted ? "marlek: MARLEK.LCK: Read-only file system\n"
                                                    "marlek: Runtime error 150 at lockFile MARLEK.LCK.\n"
                                                  : "marlek: MARLEK.DAT: Permission denied\n"
                                                    "marlek: Runtime error 005 at replaceFile MARLEK.DAT.\n")
                        << label;
                    auto after = everyFile(dir.path);
                    std::erase_if(after, [](const auto& file) { return file.first == "MARLEK.LCK"; });
                    EXPECT_TRUE(after == before) << label;
                }
            }
        }
    }
}

// A file that add, merge, merge-file, report or export cannot open is named
// on standard error with the reason in words, then the runtime error line;
// the status is the runtime error's, and every file stays as it was. Run as
// a user of its own in a folder of its own, beside files of root's.
TEST(Merge, AFileThatCannotBeOpenedIsNamedWithTheReason) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!readerUser(uid, gid)) GTEST_SKIP() << "needs root, for a user of its own";
    struct OpenCase {
        const char* what;
        std::vector<std::string> arguments;
        const char* rootsLog;  // a log the user may not write (0444) or read (0000), or none
        int status;
        std::string err;
    };
    const OpenCase cases[] = {
        {"merge, a copy not there", {"merge", "nothing.DAT"}, nullptr, 2,
         "marlek: nothing.DAT: No such file or directory\nmarlek: Runtime error 002 at openForReading nothing.DAT.\n"},
        {"merge, a copy the user may not read", {"merge", "secret.DAT"}, nullptr, 5,
         "marlek: secret.DAT: Permission denied\nmarlek: Runtime error 005 at openForReading secret.DAT.\n"},
        {"merge, a folder as the copy", {"merge", "folder"}, nullptr, 5,
         "marlek: folder: Is a directory\nmarlek: Runtime error 005 at openForReading folder.\n"},
        {"merge, a base the user may not read", {"merge", "--base", "secret.DAT", "copy.DAT"}, nullptr, 5,
         "marlek: secret.DAT: Permission denied\nmarlek: Runtime error 005 at openForReading secret.DAT.\n"},
        {"merge, a log the user may not write", {"merge", "copy.DAT"}, "0444", 5,
         "marlek: MARLEK.DAT: Permission denied\nmarlek: Runtime error 005 at replaceFile MARLEK.DAT.\n"},
        {"merge-file, ours the user may not write", {"merge-file", "MARLEK.DAT", "copy.DAT", "copy.DAT"}, "0444", 5,
         "marlek: MARLEK.DAT: Permission denied\nmarlek: Runtime error 005 at replaceFile MARLEK.DAT.\n"},
        {"merge-file, a base the user may not read", {"merge-file", "MARLEK.DAT", "secret.DAT", "copy.DAT"}, nullptr,
         5, "marlek: secret.DAT: Permission denied\nmarlek: Runtime error 005 at openForReading secret.DAT.\n"},
        {"merge-file, a folder as theirs", {"merge-file", "MARLEK.DAT", "copy.DAT", "folder"}, nullptr, 5,
         "marlek: folder: Is a directory\nmarlek: Runtime error 005 at openForReading folder.\n"},
        {"add, a log the user may not write", {"add", "10", "--at", "2026-12-05 10:00"}, "0444", 5,
         "marlek: MARLEK.DAT: Permission denied\nmarlek: Runtime error 005 at replaceFile MARLEK.DAT.\n"},
        {"report, a log the user may not read", {"report"}, "0000", 5,
         "marlek: MARLEK.DAT: Permission denied\nmarlek: Runtime error 005 at openForReading MARLEK.DAT.\n"},
        {"export, a log the user may not read", {"export", "--format", "csv"}, "0000", 5,
         "marlek: MARLEK.DAT: Permission denied\nmarlek: Runtime error 005 at openForReading MARLEK.DAT.\n"},
    };
    for (const OpenCase& c : cases) {
        TempDir dir;
        putFile(dir.path + "/MARLEK.DAT", lines({1}));
        putFile(dir.path + "/copy.DAT", lines({1, 2}));
        putFile(dir.path + "/secret.DAT", lines({3}));
        fs::create_directory(dir.path + "/folder");
        ASSERT_EQ(::chmod((dir.path + "/secret.DAT").c_str(), 0), 0);
        ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
        ASSERT_EQ(::chown(dir.path.c_str(), uid, gid), 0);
        if (c.rootsLog != nullptr) {
            ASSERT_EQ(::chmod((dir.path + "/MARLEK.DAT").c_str(), std::stoi(c.rootsLog, nullptr, 8)), 0);
        } else {
            ASSERT_EQ(::chown((dir.path + "/MARLEK.DAT").c_str(), uid, gid), 0);
        }
        const auto before = everyFile(dir.path);
        CommandRun run;
        run.arguments = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                         "--clear-groups", marlekBinary()};
        run.arguments.insert(run.arguments.end(), c.arguments.begin(), c.arguments.end());
        run.directory = dir.path;
        CommandResult result = runCommand(run);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
        auto after = everyFile(dir.path);
        std::erase_if(after, [](const auto& file) { return file.first == "MARLEK.LCK"; });
        EXPECT_TRUE(after == before) << c.what;
    }
}

// ---- git, with the merge driver set up as the README says.

// A scratch git of its own: its HOME and global configuration in the test's
// directory, so the user's are never read or touched; the marlek under test
// first on the PATH, for the driver.
struct GitWorld {
    TempDir dir;
    std::vector<std::string> environment;
    GitWorld() {
        const std::string binary = marlekBinary();
        environment = {"HOME=" + dir.path,
                       "GIT_CONFIG_GLOBAL=" + dir.path + "/gitconfig",
                       "GIT_CONFIG_NOSYSTEM=1",
                       "GIT_TERMINAL_PROMPT=0",
                       "LC_ALL=C",
                       "PATH=" + binary.substr(0, binary.rfind('/')) + ":/usr/local/bin:/usr/bin:/bin"};
    }
};

CommandResult git(const GitWorld& world, const std::string& repository, const std::vector<std::string>& arguments) {
    CommandRun run;
    run.arguments = {"git"};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.directory = repository;
    run.environment = world.environment;
    return runCommand(run);
}

void mustGit(const GitWorld& world, const std::string& repository, const std::vector<std::string>& arguments) {
    CommandResult result = git(world, repository, arguments);
    ASSERT_EQ(result.status, 0) << arguments[0] << ": " << result.out << result.err;
}

// The shell lines of the README's git steps, block by block (each block a
// run of lines indented four spaces): the lines for the repository once,
// those for each clone, and the one that settles a conflict.
std::vector<std::vector<std::string>> readmeGitSteps() {
    const std::string readme = fileBytes(MARLEK_SOURCE_DIR "/README.md");
    const std::size_t from = readme.find("In git, with the data directory as the repository");
    const std::size_t to = readme.find("In a synced folder", from);
    std::vector<std::vector<std::string>> blocks;
    bool inBlock = false;
    std::istringstream text(readme.substr(from, to - from));
    for (std::string line; std::getline(text, line);) {
        const bool command = line.starts_with("    ");
        if (command && !inBlock) blocks.emplace_back();
        if (command) blocks.back().push_back(line.substr(4));
        inBlock = command;
    }
    return blocks;
}

// Runs each line through the shell in repository, as a user would type it;
// an editor that takes git's message as it is.
void runSteps(const GitWorld& world, const std::string& repository, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
        CommandRun run;
        run.arguments = {"sh", "-c", step};
        run.directory = repository;
        run.environment = world.environment;
        run.environment.push_back("GIT_EDITOR=true");
        CommandResult result = runCommand(run);
        ASSERT_EQ(result.status, 0) << step << ": " << result.out << result.err;
    }
}

// The driver line of the README; the one before it, without the log's
// path, still works.
const std::string readmeDriver = "marlek merge-file %A %O %B %P";
const std::string threeOperandDriver = "marlek merge-file %A %O %B";

// A clone of the shared data directory, set up as the README tells (or
// with another driver line).
std::string cloneOf(const GitWorld& world, const std::string& name, const std::string& autocrlf,
                    const std::string& driver = readmeDriver) {
    const std::string path = world.dir.path + "/" + name;
    mustGit(world, world.dir.path, {"clone", "-q", "-c", "core.autocrlf=" + autocrlf, "origin.git", name});
    mustGit(world, path, {"config", "user.name", name});
    mustGit(world, path, {"config", "user.email", name + "@example.org"});
    mustGit(world, path, {"config", "pull.rebase", "false"});
    runSteps(world, path, readmeGitSteps().at(1));
    if (driver != readmeDriver) mustGit(world, path, {"config", "merge.marlek.driver", driver});
    return path;
}

void add(const std::string& clone, int day) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2026-12-%02d 10:00", day);
    CommandResult result = runMarlek(clone, {"add", std::to_string(day), "--at", stamp});
    ASSERT_EQ(result.status, 0) << result.err;
}

void commit(const GitWorld& world, const std::string& clone, const std::string& message) {
    mustGit(world, clone, {"commit", "-q", "-a", "-m", message});
}

// Two machines share the log through one repository: the first records
// days 1 to 3 and, as the README tells, makes its data directory the
// repository's; each then records while apart. Gives the second clone,
// where the pulls happen.
std::string twoMachines(const GitWorld& world, const std::string& autocrlf, std::string& first,
                        const std::string& driver = readmeDriver) {
    mustGit(world, world.dir.path, {"init", "-q", "--bare", "origin.git"});
    first = cloneOf(world, "first", autocrlf, driver);
    for (int day : {1, 2, 3}) add(first, day);
    runSteps(world, first, readmeGitSteps().at(0));
    mustGit(world, first, {"push", "-q", "origin", "HEAD"});
    const std::string second = cloneOf(world, "second", autocrlf, driver);
    EXPECT_EQ(fileBytes(first + "/.gitattributes"), "MARLEK.DAT merge=marlek\n");
    EXPECT_EQ(git(world, second, {"ls-files"}).out, ".gitattributes\n.gitignore\nMARLEK.DAT\n");
    EXPECT_EQ(git(world, second, {"config", "merge.marlek.driver"}).out, driver + "\n");
    return second;
}

// The manual's example gives each clone the README's lines, the driver
// line with %P among them, and settles a conflict with the same line.
TEST(GitMerge, TheManualGivesTheReadmesSteps) {
    const std::string manual = fileBytes(MARLEK_SOURCE_DIR "/man/marlek.1.scd");
    const auto steps = readmeGitSteps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].back(), "git config merge.marlek.driver \"" + readmeDriver + "\"");
    for (const auto& block : {steps[1], steps[2]})
        for (const std::string& step : block) EXPECT_NE(manual.find("\n" + step + "\n"), std::string::npos) << step;
}

// Both sides' entries in date order, a delete held, no conflict: with the
// log checked out as it was written, and with core.autocrlf giving it LF
// lines.
TEST(GitMerge, APullMergesBothSidesEntries) {
    for (const std::string autocrlf : {"false", "input"}) {
        GitWorld world;
        std::string first;
        const std::string second = twoMachines(world, autocrlf, first);
        if (autocrlf == "input") {
            EXPECT_EQ(fileBytes(second + "/MARLEK.DAT").find('\r'), std::string::npos);  // LF lines
        }

        add(first, 5);
        // The browser's delete of day 2, as it leaves the log.
        putFile(first + "/MARLEK.DAT", lines({1, 3, 5}));
        commit(world, first, "Day 5; day 2 deleted");
        mustGit(world, first, {"push", "-q", "origin", "HEAD"});

        add(second, 4);
        add(second, 6);
        commit(world, second, "Days 4 and 6");
        CommandResult pull = git(world, second, {"pull"});
        EXPECT_EQ(pull.status, 0) << autocrlf << pull.out << pull.err;
        EXPECT_NE(pull.out.find("Auto-merging MARLEK.DAT"), std::string::npos) << pull.out;
        EXPECT_EQ((pull.out + pull.err).find("CONFLICT"), std::string::npos) << pull.out << pull.err;
        EXPECT_EQ(fileBytes(second + "/MARLEK.DAT"), lines({1, 3, 4, 5, 6})) << autocrlf;
        EXPECT_EQ(git(world, second, {"status", "--porcelain"}).out, "") << autocrlf;
        // A merge commit of the two.
        EXPECT_EQ(git(world, second, {"rev-list", "--parents", "-n", "1", "HEAD"}).out.size(), 3 * 41u);

        // Back on the first machine the merge comes as it is.
        mustGit(world, second, {"push", "-q", "origin", "HEAD"});
        mustGit(world, first, {"pull", "-q"});
        std::string shared = fileBytes(first + "/MARLEK.DAT"), merged = lines({1, 3, 4, 5, 6});
        // As committed: with core.autocrlf=input, LF lines.
        if (autocrlf == "input") {
            for (std::string* text : {&shared, &merged}) std::erase(*text, '\r');
        }
        EXPECT_EQ(shared, merged) << autocrlf;
    }
}

// One entry corrected two ways, one on each machine: merge-file keeps both
// and reports the conflict, so git stops the merge for the user to decide.
TEST(GitMerge, ACorrectionOnBothSidesIsAConflict) {
    GitWorld world;
    std::string first;
    const std::string second = twoMachines(world, "false", first);
    std::string here = line(3), there = line(3);
    here.replace(here.find(" 2026 0 3 "), 10, " 2026 0 9 ");
    there.replace(there.find(" 2026 0 3 "), 10, " 2026 0 7 ");
    putFile(first + "/MARLEK.DAT", lines({1, 2}) + there);
    commit(world, first, "Day 3 was 7 minutes");
    mustGit(world, first, {"push", "-q", "origin", "HEAD"});
    putFile(second + "/MARLEK.DAT", lines({1, 2}) + here);
    commit(world, second, "Day 3 was 9 minutes");

    CommandResult pull = git(world, second, {"pull"});
    EXPECT_NE(pull.status, 0);
    EXPECT_NE(pull.out.find("CONFLICT (content): Merge conflict in MARLEK.DAT"), std::string::npos) << pull.out;
    EXPECT_NE(pull.err.find("marlek: conflict: \"10:00a   THU 03 DEC 26   00:03   $   0.64\" corrected two ways, "
                            "both kept: \"10:00a   THU 03 DEC 26   00:09   $   1.92\" (ours), "
                            "\"10:00a   THU 03 DEC 26   00:07   $   1.49\" (theirs)\n"),
              std::string::npos)
        << pull.err;
    EXPECT_EQ(fileBytes(second + "/MARLEK.DAT"), lines({1, 2}) + here + there);
    EXPECT_EQ(git(world, second, {"status", "--porcelain"}).out, "UU MARLEK.DAT\n");

    // Settled as the README tells: the wrong one deleted, then git add and
    // git commit; git commit alone refuses while the log is unmerged.
    putFile(second + "/MARLEK.DAT", lines({1, 2}) + here);
    CommandResult early = git(world, second, {"commit", "-q", "--no-edit"});
    EXPECT_NE(early.status, 0);
    EXPECT_NE((early.out + early.err).find("unmerged files"), std::string::npos) << early.out << early.err;
    const std::vector<std::string> settle = readmeGitSteps().at(2);
    EXPECT_EQ(settle, std::vector<std::string>{"git add MARLEK.DAT && git commit"});
    runSteps(world, second, settle);
    EXPECT_EQ(git(world, second, {"status", "--porcelain"}).out, "");
    EXPECT_EQ(git(world, second, {"show", "HEAD:MARLEK.DAT"}).out, lines({1, 2}) + here);
}

// The same conflict met by git pull --rebase: the rebase stops with both
// corrections kept, and goes on as the README tells, after git add.
TEST(GitMerge, ARebaseStopsOnTheConflictAndGoesOn) {
    GitWorld world;
    std::string first;
    const std::string second = twoMachines(world, "false", first);
    std::string here = line(3), there = line(3);
    here.replace(here.find(" 2026 0 3 "), 10, " 2026 0 9 ");
    there.replace(there.find(" 2026 0 3 "), 10, " 2026 0 7 ");
    putFile(first + "/MARLEK.DAT", lines({1, 2}) + there);
    commit(world, first, "Day 3 was 7 minutes");
    mustGit(world, first, {"push", "-q", "origin", "HEAD"});
    putFile(second + "/MARLEK.DAT", lines({1, 2}) + here);
    commit(world, second, "Day 3 was 9 minutes");
    add(second, 4);
    commit(world, second, "Day 4");

    CommandResult pull = git(world, second, {"pull", "--rebase"});
    EXPECT_NE(pull.status, 0);
    EXPECT_NE(pull.out.find("CONFLICT (content): Merge conflict in MARLEK.DAT"), std::string::npos) << pull.out;
    // Replayed on theirs: git's ours is the other machine's log.
    EXPECT_EQ(fileBytes(second + "/MARLEK.DAT"), lines({1, 2}) + there + here);
    putFile(second + "/MARLEK.DAT", lines({1, 2}) + here);
    runSteps(world, second, {"git add MARLEK.DAT", "git rebase --continue"});
    EXPECT_EQ(git(world, second, {"status", "--porcelain"}).out, "");
    EXPECT_EQ(fileBytes(second + "/MARLEK.DAT"), lines({1, 2}) + here + line(4));
    EXPECT_EQ(git(world, second, {"rev-list", "--count", "HEAD"}).out, "4\n");
}

// A line the other machine's log holds that report refuses (edited by
// hand: hour 24) stops the pull: the driver names the side and the log as
// the repository knows it, writes nothing, and git leaves the log as this
// machine committed it, in conflict. The driver line without %P names the
// side alone.
TEST(GitMerge, ADamagedLineFromTheOtherMachineStopsThePull) {
    for (const std::string& driver : {readmeDriver, threeOperandDriver}) {
        GitWorld world;
        std::string first;
        const std::string second = twoMachines(world, "false", first, driver);
        putFile(first + "/MARLEK.DAT", fileBytes(first + "/MARLEK.DAT") + writersLine("SUNDEC24 0 20 2026"));
        commit(world, first, "Day 20, by hand");
        mustGit(world, first, {"push", "-q", "origin", "HEAD"});
        add(second, 4);
        commit(world, second, "Day 4");
        const std::string ours = fileBytes(second + "/MARLEK.DAT");

        CommandResult pull = git(world, second, {"pull"});
        EXPECT_NE(pull.status, 0) << driver;
        const std::string named = driver == readmeDriver ? "theirs of MARLEK.DAT" : "theirs";
        EXPECT_NE(pull.err.find("marlek: " + named + " line 4: not an hour of the day in the hour field\n"),
                  std::string::npos)
            << driver << ": " << pull.err;
        EXPECT_EQ(pull.err.find(".merge_file"), std::string::npos) << pull.err;
        EXPECT_NE(pull.out.find("CONFLICT (content): Merge conflict in MARLEK.DAT"), std::string::npos) << pull.out;
        EXPECT_EQ(fileBytes(second + "/MARLEK.DAT"), ours) << driver;
        EXPECT_EQ(git(world, second, {"status", "--porcelain"}).out, "UU MARLEK.DAT\n") << driver;
    }
}

}  // namespace

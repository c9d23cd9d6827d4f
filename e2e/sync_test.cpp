// marlek sync end to end: the real binary on data directories that share
// a synced folder, without a sync engine between them (the folder is the
// same directory, or journals are carried by hand); what each run leaves in
// the data directories and the folder, byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "e2e/screens.h"
#include "testing/example_entries.h"

namespace {

namespace fs = std::filesystem;

// Day n of January 1992 at 10:00, `minutes` on line, in the writer's form.
std::string line(int day, int minutes = 30) {
    static const char* const weekdays[] = {"WED", "THU", "FRI", "SAT", "SUN", "MON", "TUE"};
    return logLineOf({.weekday = weekdays[(day - 1) % 7], .day = day, .hour = 10, .minute = 0,
                      .hoursOnLine = minutes / 60, .minutesOnLine = minutes % 60});
}
// `marlek add`'s stamp for the same entry.
std::string stamp(int day) { return "1992-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " 10:00"; }

class Sync : public testing::Test {
protected:
    TempDir root;
    std::string dir(const std::string& name) {
        const std::string path = root.path + "/" + name;
        fs::create_directories(path);
        return path;
    }
    std::string folder() { return dir("Sync"); }
    CommandResult marlek(const std::string& name, const std::vector<std::string>& arguments) {
        return runMarlek(dir(name), arguments);
    }
    CommandResult add(const std::string& name, int day, int minutes = 30) {
        return marlek(name, {"add", std::to_string(minutes), "--at", stamp(day)});
    }
    std::string log(const std::string& name) { return readFileBytes(dir(name) + "/MARLEK.DAT"); }
    // Every machine and folder gone, for the next case of a table.
    void clear() {
        for (const auto& item : fs::directory_iterator(root.path)) fs::remove_all(item.path());
    }
    std::string machineOf(const std::string& name) { return readFileBytes(dir(name) + "/MARLEK.SYN").substr(0, 8); }
    std::string journalOf(const std::string& name) { return folder() + "/" + machineOf(name) + ".JNL"; }
    // Deletes the entry of that day by merging a copy without it, from the
    // log as base: the command line's way of deleting.
    void remove(const std::string& name, const std::string& gone, const std::string& put = "") {
        const std::string text = log(name);
        const std::string kept = text.substr(0, text.find(gone)) + put + text.substr(text.find(gone) + gone.size());
        writeFileBytes(root.path + "/base.DAT", text);
        writeFileBytes(root.path + "/copy.DAT", kept);
        const CommandResult merged = marlek(name, {"merge", "--base", root.path + "/base.DAT", root.path + "/copy.DAT"});
        EXPECT_EQ(merged.status, 0) << merged.err;
    }
};

TEST_F(Sync, TwoMachinesOnOneFolderKeepOneLog) {
    writeFileBytes(dir("a") + "/MARLEK.DAT", line(1) + line(2));
    CommandResult joined = marlek("a", {"sync", folder()});
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out, "Synced with " + fs::canonical(folder()).string() + " as machine " + machineOf("a") +
                              ": 2 entries journaled, 0 folded in.\n");
    joined = marlek("b", {"sync", "../Sync"});
    EXPECT_EQ(joined.out, "Synced with " + fs::canonical(folder()).string() + " as machine " + machineOf("b") +
                              ": 0 entries journaled, 2 folded in.\n");
    EXPECT_EQ(log("b"), line(1) + line(2));
    EXPECT_NE(machineOf("a"), machineOf("b"));

    EXPECT_EQ(add("a", 3).status, 0);
    EXPECT_EQ(add("b", 4).status, 0);
    // The report reads a's line without writing it into b's log.
    const std::string before = log("b");
    CommandResult report = marlek("b", {"report", "--by", "day"});
    EXPECT_NE(report.out.find("1992-01-03        1  0:30"), std::string::npos) << report.out;
    EXPECT_EQ(log("b"), before);
    // Any change takes it in.
    EXPECT_EQ(add("b", 5).status, 0);
    EXPECT_EQ(marlek("a", {"sync"}).status, 0);
    EXPECT_EQ(log("a"), line(1) + line(2) + line(3) + line(4) + line(5));
    EXPECT_EQ(log("b"), log("a"));

    // Only each machine's journal in the folder; the data directories keep
    // the log and the sync's own files to themselves.
    std::vector<std::string> journals = {machineOf("a") + ".JNL", machineOf("b") + ".JNL"};
    std::sort(journals.begin(), journals.end());
    EXPECT_EQ(directoryNames(folder()), journals);
    EXPECT_EQ(directoryNames(dir("a")), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK", "MARLEK.POS", "MARLEK.SYN"}));

    CommandResult shown = marlek("b", {"sync"});
    EXPECT_EQ(shown.status, 0);
    const std::string own = "  " + machineOf("b") + " (this machine): 2 entries added, 0 deleted, in ";
    const std::string other = "  " + machineOf("a") + ": 3 entries added, 0 deleted, in ";
    EXPECT_NE(shown.out.find(own), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(other), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("lines, all applied here\n"), std::string::npos) << shown.out;
}

TEST_F(Sync, AMachineOffSyncStopsJournalingAndKeepsEveryFile) {
    marlek("a", {"sync", folder()});
    add("a", 1);
    const std::string journal = readFileBytes(journalOf("a"));
    CommandResult off = marlek("a", {"sync", "--off"});
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.out, "Sync with " + fs::canonical(folder()).string() + " off; the log and the journals stay as they are.\n");
    add("a", 2);
    EXPECT_EQ(readFileBytes(journalOf("a")), journal);
    EXPECT_EQ(readFileBytes(dir("a") + "/MARLEK.SYN"), machineOf("a") + "\r\n\r\n");
    EXPECT_EQ(marlek("a", {"sync"}).out, "This data directory is not synced.\n");
    // Joined again, what changed meanwhile is journaled.
    marlek("a", {"sync", folder()});
    marlek("b", {"sync", folder()});
    EXPECT_EQ(log("b"), line(1) + line(2));
}

TEST_F(Sync, ADataDirectoryNeverSyncedGainsNoFile) {
    add("a", 1);
    marlek("a", {"report"});
    marlek("a", {"sync"});
    marlek("a", {"sync", "--off"});
    EXPECT_EQ(directoryNames(dir("a")), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
    EXPECT_EQ(marlek("a", {"sync", "--compact"}).status, 64);
}

TEST_F(Sync, BadFoldersAreRefusedWithNothingWritten) {
    add("a", 1);
    CommandResult inside = marlek("a", {"sync", "."});
    EXPECT_EQ(inside.status, 64);
    EXPECT_EQ(inside.err, "marlek: sync: the data directory is in .; the log must stay out of the synced folder\n");
    EXPECT_EQ(marlek("a", {"sync", ".."}).status, 64);
    CommandResult missing = marlek("a", {"sync", "nowhere"});
    EXPECT_EQ(missing.status, 2) << missing.err;
    writeFileBytes(root.path + "/plain", "x");
    EXPECT_EQ(marlek("a", {"sync", "../plain"}).status, 3);
    EXPECT_EQ(directoryNames(dir("a")), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
}

TEST_F(Sync, ADamagedJournalLineEnds106NamingItAndWritesNothing) {
    writeFileBytes(dir("a") + "/MARLEK.DAT", line(1));
    marlek("a", {"sync", folder()});
    marlek("b", {"sync", folder()});
    const std::string a = machineOf("a");
    writeFileBytes(journalOf("a"), readFileBytes(journalOf("a")) + "+ " + a + ":2 FRIJAN10 0 2 1992 0 x 12.5 0.3\r\n");
    const std::string before = log("b") + readFileBytes(dir("b") + "/MARLEK.POS");
    for (const std::vector<std::string>& run : std::vector<std::vector<std::string>>{{"add", "5"}, {"report"}, {"sync"}}) {
        CommandResult damaged = marlek("b", run);
        EXPECT_EQ(damaged.status, 106) << run[0];
        EXPECT_EQ(damaged.err, "marlek: " + fs::canonical(folder()).string() + "/" + a +
                                   ".JNL line 3: not a number in the minutes field\n");
        EXPECT_EQ(log("b") + readFileBytes(dir("b") + "/MARLEK.POS"), before) << run[0];
    }
    // A machine joining then writes nothing at all.
    add("c", 1);
    EXPECT_EQ(marlek("c", {"sync", folder()}).status, 106);
    EXPECT_EQ(directoryNames(dir("c")), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
}

TEST_F(Sync, AJournalLineCutShortWaitsForTheRest) {
    marlek("a", {"sync", folder()});
    marlek("b", {"sync", folder()});
    add("a", 1);
    const std::string whole = readFileBytes(journalOf("a"));
    writeFileBytes(journalOf("a"), whole.substr(0, whole.size() - 25));
    EXPECT_EQ(add("b", 2).status, 0);
    EXPECT_EQ(log("b"), line(2));
    EXPECT_NE(marlek("b", {"sync"}).out.find("; a line still coming"), std::string::npos);
    writeFileBytes(journalOf("a"), whole);
    EXPECT_EQ(marlek("b", {"sync"}).status, 0);
    EXPECT_EQ(log("b"), line(1) + line(2));
}

TEST_F(Sync, AnEditByHandReachesTheOtherMachine) {
    writeFileBytes(dir("a") + "/MARLEK.DAT", line(1) + line(2));
    marlek("a", {"sync", folder()});
    marlek("b", {"sync", folder()});
    // An editor's save: a line changed, one typed in with LF.
    writeFileBytes(dir("a") + "/MARLEK.DAT", line(1) + line(2, 45) + "THUJAN10 00 9 1992 0 9 12.50 .30\n");
    EXPECT_EQ(marlek("b", {"sync"}).status, 0);
    EXPECT_EQ(log("b"), line(1) + line(2));  // not yet journaled: a has not run
    EXPECT_EQ(marlek("a", {"report"}).status, 0);
    EXPECT_EQ(add("a", 10).status, 0);
    EXPECT_EQ(marlek("b", {"sync"}).status, 0);
    EXPECT_EQ(log("b"), line(1) + line(2, 45) + line(9, 9) + line(10));
    EXPECT_EQ(log("a"), log("b"));
}

TEST_F(Sync, CompactionWaitsForTheOtherMachine) {
    writeFileBytes(dir("a") + "/MARLEK.DAT", line(1) + line(2));
    marlek("a", {"sync", folder()});
    remove("a", line(2));
    add("a", 3);
    // b has not joined yet: no machine to wait for.
    CommandResult compacted = marlek("a", {"sync", "--compact"});
    EXPECT_EQ(compacted.status, 0) << compacted.err;
    EXPECT_EQ(compacted.out, "Compacted " + machineOf("a") + ".JNL.\n");
    const std::string a = machineOf("a");
    EXPECT_EQ(readFileBytes(journalOf("a")), "JOURNAL " + a + " 2 2\r\n+ " + a + ":1 " + line(1) + "+ " + a + ":3 " + line(3));
    marlek("b", {"sync", folder()});
    add("a", 4);
    CommandResult waiting = marlek("a", {"sync", "--compact"});
    EXPECT_EQ(waiting.status, 1);
    EXPECT_EQ(waiting.err, "marlek: sync --compact: machine " + machineOf("b") +
                               " has not yet applied all of this machine's journal; nothing compacted\n");
    add("b", 5);
    EXPECT_EQ(marlek("a", {"sync", "--compact"}).status, 0);
    EXPECT_EQ(add("b", 6).status, 0);
    EXPECT_EQ(marlek("a", {"sync"}).status, 0);
    EXPECT_EQ(log("a"), line(1) + line(3) + line(4) + line(5) + line(6));
    EXPECT_EQ(log("b"), log("a"));
}

// A session stopped on one machine reaches the other, as any recording does.
TEST_F(Sync, ASessionStoppedIsJournaled) {
    marlek("a", {"sync", folder()});
    marlek("b", {"sync", folder()});
    EXPECT_EQ(marlek("a", {"start", "--at", stamp(3)}).status, 0);
    const CommandResult stopped = marlek("a", {"stop", "--at", "1992-01-03 10:45"});
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(log("a"), line(3, 45));
    EXPECT_EQ(marlek("b", {"sync"}).status, 0);
    EXPECT_EQ(log("b"), log("a"));
}

// The full-screen program takes in the other machine's entries before its
// month's total, and journals a delete made in the browser.
TEST_F(Sync, TheFullScreenProgramFoldsInAndJournalsItsDelete) {
    writeFileBytes(dir("a") + "/MARLEK.DAT", line(1));
    marlek("a", {"sync", folder()});
    marlek("b", {"sync", folder()});
    add("b", 2, 60);
    {
        Session s;
        ASSERT_TRUE(startSession(s, dir("a")));
        // 0:30 and 1:00 at 12.80 an hour.
        EXPECT_TRUE(isMainScreen(s, "  19.20"));
        // The browser opens on the first entry: SPACE, D, Y delete it.
        ASSERT_TRUE(pressKeys(s, {key::f1, " ", "D", "Y"}));
        sendKeys(s, "\r\r");
        ASSERT_TRUE(waitForExit(s));
        EXPECT_EQ(exitStatus(s), 0);
    }
    EXPECT_EQ(log("a"), line(2, 60));
    EXPECT_EQ(marlek("b", {"sync"}).status, 0);
    EXPECT_EQ(log("b"), line(2, 60));
}

// `marlek delete` takes its lock as every writer does: the other machine's
// lines come in first, so --last is the latest of both, and each entry it
// takes is journaled before the log is replaced, or erased when none is left.
TEST_F(Sync, TheCommandLinesDeleteFoldsInAndIsJournaled) {
    writeFileBytes(dir("a") + "/MARLEK.DAT", line(1) + line(2) + line(3));
    marlek("a", {"sync", folder()});
    marlek("b", {"sync", folder()});
    add("a", 4);
    CommandResult deleted = marlek("b", {"delete", "--last"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(log("b"), line(1) + line(2) + line(3));
    deleted = marlek("b", {"delete", "--at", stamp(2)});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(marlek("a", {"sync"}).status, 0);
    EXPECT_EQ(log("a"), line(1) + line(3));
    // A dry run shows the same and journals nothing.
    const std::string journal = readFileBytes(journalOf("b"));
    EXPECT_EQ(marlek("b", {"delete", "--dry-run", "--last"}).status, 0);
    EXPECT_EQ(readFileBytes(journalOf("b")), journal);

    deleted = marlek("a", {"delete", "--from", "1992-01-01", "--to", "1992-01-31"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_FALSE(fs::exists(dir("a") + "/MARLEK.DAT"));
    EXPECT_EQ(marlek("b", {"sync"}).status, 0);
    EXPECT_FALSE(fs::exists(dir("b") + "/MARLEK.DAT"));
}

// A dry run of merge, import or delete shows what the run itself would do: the log
// read with the other machine's new lines applied in memory, as report reads
// it, and nothing written anywhere.
TEST_F(Sync, DryRunsShowTheLogWithTheOtherMachinesLines) {
    writeFileBytes(dir("a") + "/MARLEK.DAT", line(1));
    marlek("a", {"sync", folder()});
    marlek("b", {"sync", folder()});
    add("a", 3);
    const std::string before = log("b");
    const std::string journal = readFileBytes(journalOf("b"));
    const std::string positions = readFileBytes(dir("b") + "/MARLEK.POS");

    writeFileBytes(root.path + "/copy.DAT", line(1) + line(3) + line(5));
    const CommandResult merged = marlek("b", {"merge", "--dry-run", root.path + "/copy.DAT"});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.out.find("1 added, 0 removed\n"), std::string::npos) << merged.out;
    writeFileBytes(root.path + "/times.timeclock",
                   "i 1992/01/03 10:00:00\no 1992/01/03 10:30:00\n"
                   "i 1992/01/05 10:00:00\no 1992/01/05 10:30:00\n");
    const CommandResult imported =
        marlek("b", {"import", "--format", "timeclock", "--dry-run", root.path + "/times.timeclock"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("1 added, 1 already in the log\n"), std::string::npos) << imported.out;
    // --last is a's entry, not yet in b's log.
    const CommandResult deleted = marlek("b", {"delete", "--dry-run", "--last"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_NE(deleted.out.find("FRI 03 JAN 92"), std::string::npos) << deleted.out;

    EXPECT_EQ(log("b"), before);
    EXPECT_EQ(readFileBytes(journalOf("b")), journal);
    EXPECT_EQ(readFileBytes(dir("b") + "/MARLEK.POS"), positions);
}

// ---- A synced folder away, and a hand edit that changes no entry.

// Each machine with a folder of its own, such as two machines' ~/Sync, and
// carry() the sync engine bringing every journal to both once both folders
// are there: a journal is written by one machine alone and only grows, so
// the longer of its two copies is the newer.
class CarriedSync : public Sync {
protected:
    // Named, not made: a folder away stays away.
    std::string folderOf(const std::string& name) {
        return fs::canonical(root.path).string() + "/" + name + ".sync";
    }
    std::string journalIn(const std::string& name) { return folderOf(name) + "/" + machineOf(name) + ".JNL"; }
    void join(const std::string& name) {
        fs::create_directories(folderOf(name));
        carry();
        const CommandResult joined = marlek(name, {"sync", folderOf(name)});
        EXPECT_EQ(joined.status, 0) << joined.err;
        carry();
    }
    void carry() {
        const std::string folders[] = {folderOf("a"), folderOf("b")};
        if (!fs::exists(folders[0]) || !fs::exists(folders[1])) return;
        for (const std::string& from : folders)
            for (const std::string& to : folders)
                for (const std::string& name : directoryNames(from))
                    if (!fileExists(to + "/" + name) ||
                        readFileBytes(to + "/" + name).size() < readFileBytes(from + "/" + name).size())
                        writeFileBytes(to + "/" + name, readFileBytes(from + "/" + name));
    }
    // What a run that writes says while a's folder is away.
    std::string notice(const std::string& what) {
        return "marlek: synced folder " + folderOf("a") + what +
               ": the change is kept here and journaled when it is back\n";
    }
};

// The folder gone (an unmounted disk, a folder renamed, a share down) or an
// empty one in its place (the disk's mount point): a's adds and deletes go
// into its log alone, each run that writes says so once on standard error,
// and the runs that only read read the log here. Back, the next run finds
// the log changed and journals the difference, and b's lines of meanwhile
// come in: a delete both made is made once, and no entry is lost or doubled.
TEST_F(CarriedSync, ChangesWhileTheFolderIsAwayAreJournaledWhenItIsBack) {
    struct AwayCase {
        const char* name;
        bool emptyInItsPlace;
        const char* said;
    };
    const AwayCase cases[] = {{"the folder gone", false, " is missing"},
                              {"an empty folder in its place", true, ""}};
    for (const AwayCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        writeFileBytes(dir("a") + "/MARLEK.DAT", line(1) + line(2) + line(3));
        join("a");
        join("b");
        ASSERT_EQ(log("b"), log("a"));
        const std::string folder = folderOf("a"), journal = readFileBytes(journalIn("a"));
        fs::rename(folder, root.path + "/away");
        if (c.emptyInItsPlace) fs::create_directory(folder);
        const std::string said = c.emptyInItsPlace
                                     ? notice(" holds no journal of this machine (" + machineOf("a") + ".JNL)")
                                     : notice(c.said);

        CommandResult run = add("a", 4);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, said);
        run = marlek("a", {"delete", "--at", stamp(2)});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, said);
        EXPECT_EQ(log("a"), line(1) + line(3) + line(4));
        for (const std::vector<std::string>& reading :
             std::vector<std::vector<std::string>>{{"report"}, {"status"}, {"delete", "--dry-run", "--last"}}) {
            run = marlek("a", reading);
            EXPECT_EQ(run.status, 0) << reading[0] << run.err;
            EXPECT_EQ(run.err, "") << reading[0];
        }
        EXPECT_NE(marlek("a", {"report", "--by", "day"}).out.find("1992-01-04"), std::string::npos);
        run = marlek("a", {"sync"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "Synced with " + folder + " as machine " + machineOf("a") + ".\n");
        EXPECT_EQ(run.err, "marlek: sync: " + said.substr(8, said.find(": the change") - 8) +
                               ": changes are kept here and journaled when it is back\n");
        EXPECT_EQ(marlek("a", {"sync", "--compact"}).status, 1);
        if (c.emptyInItsPlace) {
            // Joined again, it would journal its log into the empty folder.
            run = marlek("a", {"sync", folder});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "marlek: sync: " + said.substr(8, said.find(": the change") - 8) +
                                   "; nothing joined\n");
        }
        // Nothing was written into the folder, or into an empty one in its place.
        EXPECT_EQ(readFileBytes(root.path + "/away/" + machineOf("a") + ".JNL"), journal);
        if (c.emptyInItsPlace) {
            EXPECT_EQ(directoryNames(folder), std::vector<std::string>{});
        } else {
            EXPECT_FALSE(fs::exists(folder));
        }

        // Meanwhile b adds an entry and deletes two, one of them a's too.
        EXPECT_EQ(add("b", 5).status, 0);
        EXPECT_EQ(marlek("b", {"delete", "--at", stamp(1)}).status, 0);
        EXPECT_EQ(marlek("b", {"delete", "--at", stamp(2)}).status, 0);

        fs::remove_all(folder);
        fs::rename(root.path + "/away", folder);
        carry();
        run = marlek("a", {"sync"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(log("a"), line(3) + line(4) + line(5));
        carry();
        EXPECT_EQ(marlek("b", {"sync"}).status, 0);
        EXPECT_EQ(log("b"), log("a"));
        // Written once, said once: the next runs are quiet and level.
        run = add("a", 6);
        EXPECT_EQ(run.err, "");
        carry();
        EXPECT_EQ(marlek("b", {"sync"}).status, 0);
        EXPECT_EQ(log("b"), line(3) + line(4) + line(5) + line(6));
        EXPECT_EQ(log("a"), log("b"));
    }
}

// The full-screen program records with its folder away as with it there:
// every cell the same, the notice nowhere on its screen, and the entry
// journaled once the folder is back.
TEST_F(CarriedSync, TheFullScreenProgramRecordsWithTheFolderAway) {
    // Each picture a row a line, each cell its character and its colours.
    struct Shown {
        std::vector<std::vector<std::string>> pictures;
        std::string log;
    };
    auto cells = [](const Session& s) {
        std::vector<std::string> rows;
        for (int row = 1; row <= 25; ++row) {
            std::string line;
            for (int column = 1; column <= 80; ++column) {
                const TermCell c = cellAt(s, column, row);
                line += c.text + char('A' + c.fg + 2) + char('A' + c.bg + 2) + (c.bold ? "b" : "") +
                         (c.reverse ? "r" : "");
            }
            rows.push_back(line);
        }
        return rows;
    };
    auto record = [&](const std::string& name) {
        Shown shown;
        Session s;
        EXPECT_TRUE(startSession(s, dir(name)));
        shown.pictures.push_back(cells(s));
        EXPECT_TRUE(typeKeys(s, "130"));
        shown.pictures.push_back(cells(s));
        sendKeys(s, key::enter);
        EXPECT_TRUE(waitForText(s, 18, "TIME INFORMATION HAS BEEN SAVED"));
        EXPECT_TRUE(waitQuiet(s));
        EXPECT_TRUE(isMainScreen(s, "  25.60"));
        shown.pictures.push_back(cells(s));
        sendKeys(s, key::enter);
        EXPECT_TRUE(waitForExit(s));
        EXPECT_EQ(exitStatus(s), 0);
        shown.pictures.push_back(cells(s));
        shown.log = log(name);
        return shown;
    };
    for (const char* name : {"a", "b"}) writeFileBytes(dir(name) + "/MARLEK.DAT", line(1));
    join("a");
    join("b");
    const std::string away = root.path + "/away";
    fs::rename(folderOf("b"), away);
    const Shown there = record("a"), gone = record("b");
    ASSERT_EQ(gone.pictures.size(), there.pictures.size());
    for (std::size_t i = 0; i < there.pictures.size(); ++i)
        for (std::size_t row = 0; row < 25; ++row)
            EXPECT_EQ(gone.pictures[i][row], there.pictures[i][row]) << "picture " << i << ", row " << row + 1;
    EXPECT_EQ(gone.log, there.log);
    fs::rename(away, folderOf("b"));
    EXPECT_EQ(marlek("b", {"sync"}).status, 0);
    carry();
    EXPECT_EQ(marlek("a", {"sync"}).status, 0);
    carry();
    EXPECT_EQ(marlek("b", {"sync"}).status, 0);
    // Both recorded the same entry: it stands twice, once from each.
    EXPECT_EQ(log("a").size(), 3 * line(1).size());
    EXPECT_EQ(log("b"), log("a"));
}

// A conflict copy that an old sync left in the folder is no journal:
// merged and removed as before, its entry journaled.
TEST_F(Sync, AConflictCopyInTheFolderIsMergedAndRemoved) {
    writeFileBytes(dir("a") + "/MARLEK.DAT", line(1));
    marlek("a", {"sync", folder()});
    marlek("b", {"sync", folder()});
    const std::string copy = folder() + "/MARLEK.sync-conflict-19920110-101500-7QKJ3F2.DAT";
    writeFileBytes(copy, line(1) + line(7));
    const CommandResult merged = marlek("a", {"merge", "--remove", copy});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.out.find("1 added, 0 removed\n"), std::string::npos) << merged.out;
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(marlek("b", {"sync"}).status, 0);
    EXPECT_EQ(log("b"), line(1) + line(7));
}

// An edit by hand that changes no entry, only how the log writes it: entries
// are values, so nothing is journaled (the other machine's log is already
// right), but the first run under the lock writes the log in the writer's
// form and the synced order, and the two logs are byte for byte the same.
TEST_F(Sync, AnEditThatChangesNoEntryIsWrittenBackInTheWritersForm) {
    const std::string one = line(1), other = line(1, 45), two = line(2);
    struct EditCase {
        const char* name;
        std::string edited;
    };
    auto spaced = [](std::string text) {
        for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
        return text;
    };
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
        return text;
    };
    const std::string writers = one + other + two;
    const EditCase cases[] = {
        {"the spacing", spaced(writers)},
        {"a rate's form", replaced(writers, " 1.2500000000E+01", "12.5")},
        {"a surcharge's form", replaced(writers, "3.0000000000E-01", "0.30")},
        {"the line ends", replaced(writers, "\r\n", "\n")},
        {"a blank line", one + "\r\n" + other + "   \r\n" + two},
        {"one minute's lines swapped", other + one + two},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        writeFileBytes(dir("a") + "/MARLEK.DAT", writers);
        marlek("a", {"sync", folder()});
        marlek("b", {"sync", folder()});
        ASSERT_EQ(log("b"), writers);
        const std::string journal = readFileBytes(journalOf("a"));
        writeFileBytes(dir("a") + "/MARLEK.DAT", c.edited);
        const CommandResult run = marlek("a", {"sync"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(log("a"), writers);
        EXPECT_EQ(readFileBytes(journalOf("a")), journal);
        // And level from then on.
        EXPECT_EQ(add("b", 3).status, 0);
        EXPECT_EQ(add("a", 4).status, 0);
        EXPECT_EQ(marlek("b", {"sync"}).status, 0);
        EXPECT_EQ(log("a"), writers + line(3) + line(4));
        EXPECT_EQ(log("b"), log("a"));
    }
}

}  // namespace

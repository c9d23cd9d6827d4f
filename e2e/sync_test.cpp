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

}  // namespace

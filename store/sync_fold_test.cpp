/*
 * Plays several machines in one process and checks that their logs come out the same, whatever
 * order their journals reach each other in. The fixture gives each machine a data directory and a
 * folder of its own; tests join, record, remove or correct through the store's calls, carry
 * journals between folders, fold, and compare the log's bytes with an expected list. All state
 * lies in files, so each step opens the data directory afresh, as a new run of the program would.
 * A machine must be joined before it is folded or its journal is read, since its id comes from
 * MARLEK.SYN. Crashes and half-carried files are made by writing journals or logs directly, or by
 * leaving out a closing step.
 */
#include "store/sync_fold.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/data_files.h"
#include "store/journal.h"
#include "store/log_delete.h"
#include "store/log_file.h"
#include "store/log_update.h"
#include "store/recorder.h"
#include "store/synced_order.h"
#include "testing/example_log_entries.h"
#include "testing/scratch_directory_test.h"

namespace {

// Day n of January 1992 at 14:05, `minutes` on line.
LogEntry entry(int day, int minutes = 30) {
    // The same arguments give entries of equal value, and several tests need that: the log then
    // holds entries that only their journal ids tell apart.
    return logEntryOf({.day = day, .hoursOnLine = 0, .minutesOnLine = minutes});
}

// Expected logs are compared byte for byte with this text, so the order of the entries given here
// counts as much as their values. No entries give the empty string, as for an empty log.
std::string linesOf(const std::vector<LogEntry>& entries) {
    std::string text;
    for (const LogEntry& e : entries) text += logLineText(e);
    return text;
}

// Machines, each a data directory of its own, and the folders their sync
// engine carries: each machine sees its own folder, and carry() brings every
// journal to every folder as a sync engine would once the machines meet.
class SyncFoldTest : public ScratchDirectoryTest {
protected:
    // Can be called again for a machine that is there already, since creating a present directory
    // is no error; the helpers below do so at every step. The slash at the end is needed because
    // the data directory is put in front of file names as it stands.
    RateSettings machine(const std::string& name) {
        std::filesystem::create_directories(name);
        RateSettings settings;
        settings.dataDirectory = name + "/";
        return settings;
    }
    // The ending keeps a machine's folder apart from its data directory, so both can go by the
    // same short name.
    std::string folderOf(const std::string& name) {
        const std::string folder = scratch.path + "/" + name + ".sync";
        std::filesystem::create_directories(folder);
        return folder;
    }
    FoldOutcome join(const std::string& name, const std::string& folder) {
        const RateSettings settings = machine(name);
        Rewrite rewrite;
        beginRewrite(rewrite, logPath(settings));
        SyncedDirectory directory;
        // The result is not checked: before its first join a machine has no MARLEK.SYN, and false
        // is then the right answer.
        openSyncedDirectory(directory, settings);
        FoldOutcome outcome = joinFolder(directory, rewrite, folder);
        endRewrite(rewrite);
        return outcome;
    }
    FoldOutcome fold(const std::string& name) {
        const RateSettings settings = machine(name);
        Rewrite rewrite;
        // Begun before the directory is opened, so that the positions and the log are looked at
        // under the lock foldJournals asks for.
        beginRewrite(rewrite, logPath(settings));
        SyncedDirectory directory;
        EXPECT_TRUE(openSyncedDirectory(directory, settings));
        FoldOutcome outcome = foldJournals(directory, rewrite);
        endRewrite(rewrite);
        return outcome;
    }
    void record(const std::string& name, const LogEntry& e) {
        // Taken only because the call needs somewhere to put it; no test looks at it.
        Real total = 0;
        recordLogEntry(e, machine(name), total);
    }
    // Chooses by value, not by id. Of two equal entries one goes and one stays, and which id the
    // journal names is left to the store.
    void remove(const std::string& name, const LogEntry& e) {
        EntriesToDelete chosen;
        addEntryToDelete(chosen, e);
        deleteLogEntries(chosen, name + "/");
    }
    // The entry corrected: removed and its replacement added, in one rewrite.
    void correct(const std::string& name, const LogEntry& was, const LogEntry& now) {
        LogSession session;
        beginLogUpdate(session, machine(name));
        // Added entries come first in the braces, removed ones second. Both go in one update, so
        // the journal gets the delete and the new entry as one change.
        applyLogUpdate(session, {{now}, {was}});
        endLogUpdate(session);
    }
    std::string log(const std::string& name) { return fileBytes(name + "/MARLEK.DAT"); }
    // Empty or wrong before the machine has joined, as the id is the start of the MARLEK.SYN that
    // joining writes.
    std::string machineId(const std::string& name) {
        return fileBytes(name + "/MARLEK.SYN").substr(0, machineIdLength);
    }
    std::string journal(const std::string& name, const std::string& folder) {
        return fileBytes(folder + "/" + journalFileName(machineId(name)));
    }
    // Every journal of every folder to every other, the newest of each.
    void carry(const std::vector<std::string>& folders) {
        // One pass is enough: whichever folder holds the longest copy of a journal, its turn as
        // the source brings that copy to every folder with a shorter one.
        for (const std::string& from : folders)
            for (const auto& item : std::filesystem::directory_iterator(from)) {
                std::string machine;
                const std::string file = item.path().filename().string();
                // Anything in the folder that is not named as a journal is left where it is.
                if (!journalMachineOf(file, machine)) continue;
                for (const std::string& to : folders) {
                    const std::string there = to + "/" + file;
                    // Longer counts as newer, which holds while journals only have lines put at
                    // their end; a compacted journal breaks it and has to be copied by hand. A
                    // folder is never copied to itself, so the one being listed does not change
                    // meanwhile.
                    if (to != from && fileBytes(there).size() < std::filesystem::file_size(item.path()))
                        std::filesystem::copy_file(item.path(), there,
                                                   std::filesystem::copy_options::overwrite_existing);
                }
            }
    }
};

TEST_F(SyncFoldTest, JoiningJournalsOnlyWhatTheJournalsLack) {
    const std::string folder = folderOf("shared");
    machine("a");
    machine("b");
    putFile("a/MARLEK.DAT", linesOf({entry(1), entry(2)}));
    // b's log as a hand typed it: the same entries.
    putFile("b/MARLEK.DAT", "FRIJAN14 05 1 1992 0 30 12.5 .3\nFRIJAN14 5 2 1992 0 30 12.50 0.30\r\n");
    FoldOutcome first = join("a", folder);
    EXPECT_EQ(first.journaled, 2);
    EXPECT_EQ(first.added, 0);
    // The same log on the second machine: nothing doubled.
    FoldOutcome second = join("b", folder);
    // The typed lines differ from the writer's in spacing, zeros and line ends, yet match by
    // value, so b has nothing to journal.
    EXPECT_EQ(second.journaled, 0);
    EXPECT_EQ(second.added, 0);
    // In the writer's form, as every machine's.
    EXPECT_EQ(log("b"), linesOf({entry(1), entry(2)}));
    const std::string id = machineId("a");
    EXPECT_EQ(journal("a", folder), journalHeader(id, 1, 0) + addedLine(id + ":1", entry(1)) + addedLine(id + ":2", entry(2)));
    // Each keeps only its own files in the data directory.
    for (const char* name : {"MARLEK.DAT", "MARLEK.LCK", "MARLEK.POS", "MARLEK.SYN"})
        EXPECT_TRUE(pathPresent(std::string("b/") + name)) << name;
    EXPECT_FALSE(pathPresent("b/SORTFILE.DAT"));
}

TEST_F(SyncFoldTest, ThreeMachinesEachWithALogOfItsOwn) {
    const std::string folder = folderOf("shared");
    for (const auto& [name, day] : {std::pair{"a", 1}, {"b", 2}, {"c", 3}}) {
        machine(name);
        putFile(std::string(name) + "/MARLEK.DAT", linesOf({entry(day), entry(10)}));
        join(name, folder);
    }
    // Only a and b need a fold. When c joined, the folder already held days 1, 2 and 10, so c took
    // in 1 and 2 at once; b still lacks 3, and a lacks 2 and 3.
    fold("a");
    fold("b");
    // The entry of day 10 that all three logs held is one entry.
    const std::string all = linesOf({entry(1), entry(2), entry(3), entry(10)});
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(log(name), all) << name;
}

TEST_F(SyncFoldTest, ChangesMadeApartMeetOnceEach) {
    const std::string fa = folderOf("a"), fb = folderOf("b");
    machine("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1), entry(2), entry(3), entry(4)}));
    join("a", fa);
    carry({fa, fb});
    join("b", fb);
    EXPECT_EQ(log("b"), log("a"));

    // Apart: both record, both delete entry 2, one deletes 3, both record
    // the same value once each.
    record("a", entry(5));
    record("b", entry(6));
    remove("a", entry(2));
    remove("b", entry(2));
    remove("b", entry(3));
    record("a", entry(7, 1));
    record("b", entry(7, 1));
    carry({fa, fb});
    fold("a");
    fold("b");
    // Day 7 stands twice because each machine recorded it under an id of its own, while the two
    // deletes of day 2 name one id and count once.
    const std::string expected = linesOf({entry(1), entry(4), entry(5), entry(6), entry(7, 1), entry(7, 1)});
    EXPECT_EQ(log("a"), expected);
    EXPECT_EQ(log("b"), expected);
    // Another round changes nothing.
    carry({fa, fb});
    // The carried journals may have grown by the positions the folds applied, but such lines
    // change no entry, so the log must not be rewritten for them.
    EXPECT_FALSE(fold("a").rewritten);
    EXPECT_FALSE(fold("b").rewritten);
    EXPECT_EQ(log("a"), expected);

    // One of the two equal entries deleted on each side: both name the same
    // one, so one stays.
    remove("a", entry(7, 1));
    remove("b", entry(7, 1));
    carry({fa, fb});
    fold("a");
    fold("b");
    EXPECT_EQ(log("a"), linesOf({entry(1), entry(4), entry(5), entry(6), entry(7, 1)}));
    EXPECT_EQ(log("b"), log("a"));
}

TEST_F(SyncFoldTest, ADeleteThatComesBeforeItsEntryKeepsItOut) {
    const std::string fa = folderOf("a"), fb = folderOf("b"), fc = folderOf("c");
    machine("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1)}));
    join("a", fa);
    carry({fa, fb});
    join("b", fb);
    join("c", fc);
    record("a", entry(2));
    carry({fa, fb});
    fold("b");
    remove("b", entry(2));
    // c hears of the delete before it hears of the entry.
    const std::string bJournal = journalFileName(machineId("b"));
    // One file copied instead of carry(), so that c gets b's delete while a's journal, with the
    // entry it names, is still missing from its folder.
    std::filesystem::copy_file(fb + "/" + bJournal, fc + "/" + bJournal,
                               std::filesystem::copy_options::overwrite_existing);
    fold("c");
    EXPECT_EQ(log("c"), "");
    carry({fa, fb, fc});
    fold("c");
    // Day 1 shows that a's journal has now been read; day 2 came in the same journal and stays out
    // because its id was already deleted.
    EXPECT_EQ(log("c"), linesOf({entry(1)}));
}

TEST_F(SyncFoldTest, AnEntryCorrectedTwoWaysKeepsBothAndSaysSoOnce) {
    const std::string fa = folderOf("a"), fb = folderOf("b");
    machine("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1), entry(2)}));
    join("a", fa);
    carry({fa, fb});
    join("b", fb);
    correct("a", entry(2), entry(2, 40));
    correct("b", entry(2), entry(2, 20));
    carry({fa, fb});
    const std::string a = machineId("a"), b = machineId("b");
    // These texts are matched as regular expressions, hence the escaped dollar signs and brackets.
    // The amounts follow from the last two fields of the log line, 12.50 + 0.30 = 12.80 an hour:
    // 30 minutes give 6.40, 40 give 8.53 and 20 give 4.27.
    const std::string base = "\"02:05p   FRI 02 JAN 92   00:30   \\$   6.40\" corrected two ways, both kept: ";
    const std::string forty = "\"02:05p   FRI 02 JAN 92   00:40   \\$   8.53\"";
    const std::string twenty = "\"02:05p   FRI 02 JAN 92   00:20   \\$   4.27\"";
    // Said once, as the program ends: the second fold has nothing to say.
    // Each machine names its own correction first.
    EXPECT_EXIT(
        {
            fold("a");
            fold("a");
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^marlek: conflict: " + base + forty + " \\(this machine\\), " + twenty + " \\(machine " + b + "\\)\n$");
    // The fold runs in a child process and ends through std::exit, as the conflict is said only
    // when the program ends. What the child writes to the data directory stays on disk, so the
    // logs can be compared below.
    EXPECT_EXIT(
        {
            fold("b");
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^marlek: conflict: " + base + twenty + " \\(this machine\\), " + forty + " \\(machine " + a + "\\)\n$");
    // The two corrections share one minute, so their order cannot come from the time. It must not
    // depend on which machine folded first either, or the logs would differ.
    const std::string both = linesOf({entry(1), entry(2, 20), entry(2, 40)});
    EXPECT_EQ(log("a"), both);
    EXPECT_EQ(log("b"), both);
}

TEST_F(SyncFoldTest, AChangeByHandIsJournaledAsThisMachines) {
    const std::string folder = folderOf("shared");
    machine("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1), entry(2)}));
    join("a", folder);
    join("b", folder);
    // An editor changes a line and adds one, with its own spacing.
    putFile("a/MARLEK.DAT", linesOf({entry(1), entry(2, 45)}) + "FRIJAN14 05 9 1992 0 9 12.5 0.3\n");
    FoldOutcome found = fold("a");
    EXPECT_EQ(found.journaled, 3);  // one delete, two entries
    const std::string id = machineId("a");
    // The changed line is a delete of id 2 and a new entry, as an id keeps its value. New ids go
    // on after the two given at the join: 3 for the changed entry, 4 for the added one.
    const std::string tail = removedLine(id + ":2", entry(2)) + addedLine(id + ":3", entry(2, 45)) +
                             addedLine(id + ":4", entry(9, 9));
    const std::string written = journal("a", folder);
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
    fold("b");
    const std::string expected = linesOf({entry(1), entry(2, 45), entry(9, 9)});
    EXPECT_EQ(log("b"), expected);
    EXPECT_EQ(log("a"), expected);
    // The edit stays: the other machine never undoes it.
    record("b", entry(10));
    // This fold brings in b's new entry after b has applied the edit, so it would show if b had
    // journaled the old line of day 2 again.
    fold("a");
    EXPECT_EQ(log("a"), linesOf({entry(1), entry(2, 45), entry(9, 9), entry(10)}));
}

TEST_F(SyncFoldTest, EqualEntriesRemovedByHandAreEachDeletedOnce) {
    // Of three equal entries, two are taken out by hand, then the third: a
    // delete for each, by the ids the machines name alike, none named twice.
    const std::string folder = folderOf("shared");
    machine("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1), entry(2), entry(2), entry(2), entry(3)}));
    join("a", folder);
    join("b", folder);
    const std::string id = machineId("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1), entry(2), entry(3)}));
    EXPECT_EQ(fold("a").journaled, 2);
    // The join gave ids 1 to 5 in the order of the log, so the three equal entries are 2, 3 and 4.
    // The deletes take the highest ids first, 4 then 3, and leave 2.
    std::string tail = removedLine(id + ":4", entry(2)) + removedLine(id + ":3", entry(2));
    std::string written = journal("a", folder);
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
    fold("b");
    EXPECT_EQ(log("b"), linesOf({entry(1), entry(2), entry(3)}));
    putFile("a/MARLEK.DAT", linesOf({entry(1), entry(3)}));
    EXPECT_EQ(fold("a").journaled, 1);
    // Id 2 is the last one still in the log; naming 3 or 4 again would delete nothing on b and
    // leave its copy standing.
    tail = removedLine(id + ":2", entry(2));
    written = journal("a", folder);
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
    fold("b");
    EXPECT_EQ(log("b"), linesOf({entry(1), entry(3)}));
    EXPECT_EQ(log("a"), linesOf({entry(1), entry(3)}));
}

TEST_F(SyncFoldTest, AJournalAheadOfTheLogBringsTheLogLevel) {
    const std::string folder = folderOf("shared");
    const RateSettings a = machine("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1), entry(2)}));
    join("a", folder);
    join("b", folder);
    // A crash after the journal's flush, before the log's rewrite.
    {
        Rewrite rewrite;
        beginRewrite(rewrite, logPath(a));
        SyncedDirectory directory;
        openSyncedDirectory(directory, a);
        // No noteLogWritten follows and the log is left as it was, so MARLEK.POS still describes
        // the state before these two lines.
        journalChange(directory, {{entry(3)}, {entry(1)}});
        endRewrite(rewrite);
    }
    const FoldOutcome level = fold("a");
    EXPECT_TRUE(level.rewritten);
    // The difference between log and journal is this machine's own unapplied lines. Taken for a
    // hand edit, it would be journaled backwards: day 3 deleted and day 1 added again.
    EXPECT_EQ(level.journaled, 0);
    EXPECT_EQ(log("a"), linesOf({entry(2), entry(3)}));
    fold("b");
    EXPECT_EQ(log("b"), log("a"));
    // A crash after the rewrite, before MARLEK.POS: nothing doubled.
    {
        Rewrite rewrite;
        beginRewrite(rewrite, logPath(a));
        SyncedDirectory directory;
        openSyncedDirectory(directory, a);
        journalChange(directory, {{entry(4)}, {}});
        putFile("a/MARLEK.DAT", linesOf({entry(2), entry(3), entry(4)}));
        endRewrite(rewrite);
    }
    // The log is not the one last noted, so it is compared with what the journals make of it; day
    // 4 is in both, and nothing is left to write.
    EXPECT_FALSE(fold("a").rewritten);
    EXPECT_EQ(log("a"), linesOf({entry(2), entry(3), entry(4)}));
    fold("b");
    EXPECT_EQ(log("b"), log("a"));
}

TEST_F(SyncFoldTest, AFoldCutShortBetweenItsJournalAndTheLogEndsLevel) {
    const std::string folder = folderOf("shared");
    machine("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1)}));
    join("a", folder);
    join("b", folder);
    record("a", entry(2));
    // b's fold wrote its applied positions, then ended before the log.
    const std::string b = machineId("b");
    // The applied position is the full length of a's journal, as if b had taken everything, while
    // b's log and MARLEK.POS still lack day 2. A fold that went by this line alone would pass over
    // day 2 for good.
    appendToJournal(folder + "/" + journalFileName(b), journalHeader(b, 1, 0),
                    appliedLine(machineId("a"), 1, static_cast<std::int64_t>(journal("a", folder).size())));
    const FoldOutcome level = fold("b");
    EXPECT_EQ(level.journaled, 0);
    EXPECT_EQ(log("b"), linesOf({entry(1), entry(2)}));
    fold("a");
    EXPECT_EQ(log("a"), log("b"));
}

TEST_F(SyncFoldTest, ALineCutShortWaitsAndADamagedOneWritesNothing) {
    const std::string folder = folderOf("shared");
    machine("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1)}));
    join("a", folder);
    join("b", folder);
    const std::string a = machineId("a");
    const std::string path = folder + "/" + journalFileName(a);
    const std::string whole = fileBytes(path);
    const std::string next = addedLine(a + ":2", entry(2));
    // Thirty bytes end inside the line, before its line end, as when a sync engine has brought
    // only part of a file. The fold must leave it unapplied and not call it damaged.
    putFile(path, whole + next.substr(0, 30));
    EXPECT_FALSE(fold("b").rewritten);
    EXPECT_EQ(log("b"), linesOf({entry(1)}));
    putFile(path, whole + next);
    EXPECT_TRUE(fold("b").rewritten);
    EXPECT_EQ(log("b"), linesOf({entry(1), entry(2)}));

    putFile(path, whole + next + "+ " + a + ":3 FRIJAN14 5 3 1992 0 x 12.5 0.3\r\n");
    // Log and positions are joined into one text so that a change to either shows; the good lines
    // before the damaged one must not move them.
    const std::string before = log("b") + fileBytes("b/MARLEK.POS");
    EXPECT_EXIT(fold("b"), testing::ExitedWithCode(106), "/" + a + "\\.JNL line 4: not a number in the minutes field");
    EXPECT_EQ(log("b") + fileBytes("b/MARLEK.POS"), before);
}

TEST_F(SyncFoldTest, TheLogFoldedInMemoryWritesNothing) {
    const std::string folder = folderOf("shared");
    machine("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1)}));
    join("a", folder);
    join("b", folder);
    record("a", entry(2));
    const std::string before = log("b") + fileBytes("b/MARLEK.POS");
    SyncedDirectory directory;
    ASSERT_TRUE(openSyncedDirectory(directory, machine("b")));
    std::vector<LogEntry> entries;
    ASSERT_TRUE(foldedInMemory(directory, entries));
    EXPECT_EQ(linesOf(entries), linesOf({entry(1), entry(2)}));
    EXPECT_EQ(log("b") + fileBytes("b/MARLEK.POS"), before);
    fold("b");
    // Opened again because the directory still holds the positions read before the fold, with
    // which a's line would look new.
    ASSERT_TRUE(openSyncedDirectory(directory, machine("b")));
    EXPECT_FALSE(foldedInMemory(directory, entries));
    EXPECT_TRUE(journalsLevel(directory));
}

TEST_F(SyncFoldTest, CompactionWaitsForEveryMachineThenKeepsWhatIsNeeded) {
    const std::string fa = folderOf("a"), fb = folderOf("b");
    machine("a");
    putFile("a/MARLEK.DAT", linesOf({entry(1), entry(2), entry(3)}));
    join("a", fa);
    carry({fa, fb});
    join("b", fb);
    remove("a", entry(2));
    record("b", entry(4));
    carry({fa, fb});
    fold("a");
    remove("a", entry(4));  // b's entry, deleted here
    SyncedDirectory directory;
    std::string waitingFor;
    // Folds before compacting, under one lock, so that the log and the positions the new journal
    // is made from are level. The directory is shared by the calls but opened anew in each.
    const auto compact = [&](const std::string& name) {
        const RateSettings settings = machine(name);
        Rewrite rewrite;
        beginRewrite(rewrite, logPath(settings));
        openSyncedDirectory(directory, settings);
        foldJournals(directory, rewrite);
        const bool done = compactJournal(directory, waitingFor);
        endRewrite(rewrite);
        return done;
    };
    // b has not yet said that it applied a's deletes. If a dropped the lines now, b could miss
    // them.
    EXPECT_FALSE(compact("a"));
    EXPECT_EQ(waitingFor, machineId("b"));
    carry({fa, fb});
    fold("b");
    // The second carry is needed as well: b's fold writes its applied position in b's own folder,
    // and a can compact only once that line has reached a's.
    carry({fa, fb});
    const std::string longer = journal("a", fa);
    ASSERT_TRUE(compact("a"));
    const std::string a = machineId("a"), b = machineId("b");
    const std::string compacted = journal("a", fa);
    EXPECT_LT(compacted.size(), longer.size());
    EXPECT_EQ(compacted.substr(0, compacted.find('\n') + 1), journalHeader(a, 2, 4));
    EXPECT_NE(compacted.find(addedLine(a + ":1", entry(1))), std::string::npos);
    // Neither the entry nor its delete is kept: a made both, and every other machine has applied
    // them.
    EXPECT_EQ(compacted.find(a + ":2"), std::string::npos);
    // This delete must stay, because b's journal still adds the entry. Without it a machine
    // joining later would take day 4 into its log.
    EXPECT_NE(compacted.find(removedLine(b + ":1", entry(4))), std::string::npos);

    // The others read on after it, and a machine joining later gets the log.
    record("a", entry(5));
    // Copied directly, since carry() goes by length and the compacted journal can be shorter than
    // the old copy in b's folder.
    std::filesystem::copy_file(fa + "/" + journalFileName(a), fb + "/" + journalFileName(a),
                               std::filesystem::copy_options::overwrite_existing);
    fold("b");
    const std::string expected = linesOf({entry(1), entry(3), entry(5)});
    EXPECT_EQ(log("b"), expected);
    EXPECT_EQ(log("a"), expected);
    // c starts with no log and reads both journals in a's folder, so it meets b's day 4 together
    // with the delete a kept for it.
    join("c", fa);
    EXPECT_EQ(log("c"), expected);
}

}  // namespace

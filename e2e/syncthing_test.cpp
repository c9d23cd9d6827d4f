// A synced folder carried by two real Syncthing instances on this machine
// (e2e/syncthing.h): data directories on either side record, delete and
// correct while the two are apart, then meet again. After the sync both logs
// are byte for byte the same, every entry added is there once, every delete
// holds, the entry corrected two ways is named, Syncthing made no conflict
// copy, and nothing of a data directory was ever in a synced folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "e2e/screens.h"
#include "e2e/syncthing.h"
#include "testing/example_entries.h"

namespace {

namespace fs = std::filesystem;

// Day n of December 2026 at 10:00, `minutes` on line, in the writer's form.
std::string line(int day, int minutes = 30) {
    static const char* const weekdays[] = {"TUE", "WED", "THU", "FRI", "SAT", "SUN", "MON"};
    return logLineOf({.weekday = weekdays[(day - 1) % 7], .day = day, .month = "DEC", .year = 2026, .hour = 10,
                      .minute = 0, .hoursOnLine = minutes / 60, .minutesOnLine = minutes % 60});
}
std::string lines(const std::vector<int>& days) {
    std::string text;
    for (int day : days) text += line(day);
    return text;
}
std::string stamp(int day) { return "2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " 10:00"; }

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class SyncedBySyncthing : public testing::Test {
protected:
    void SetUp() override {
        if (!syncthingInstalled()) GTEST_SKIP() << "syncthing is not installed (apt-get install syncthing)";
        ASSERT_TRUE(startSyncthingPair(pair, root.path));
    }

    TempDir root;
    SyncthingPair pair;

    std::string dir(const std::string& name) {
        const std::string path = root.path + "/" + name;
        fs::create_directories(path);
        return path;
    }
    CommandResult marlek(const std::string& name, const std::vector<std::string>& arguments) {
        return runMarlek(dir(name), arguments);
    }
    void add(const std::string& name, int day, int minutes = 30) {
        const CommandResult added = marlek(name, {"add", std::to_string(minutes), "--at", stamp(day)});
        EXPECT_EQ(added.status, 0) << added.err;
    }
    std::string log(const std::string& name) { return readFileBytes(dir(name) + "/MARLEK.DAT"); }
    // A change through merge from the log as its base: `gone` out, `put` in.
    void change(const std::string& name, const std::string& gone, const std::string& put = "") {
        const std::string text = log(name);
        ASSERT_NE(text.find(gone), std::string::npos) << name << " lacks " << gone;
        const std::string copy = text.substr(0, text.find(gone)) + put + text.substr(text.find(gone) + gone.size());
        writeFileBytes(root.path + "/" + name + ".base", text);
        writeFileBytes(root.path + "/" + name + ".copy", copy);
        const CommandResult merged =
            marlek(name, {"merge", "--base", root.path + "/" + name + ".base", root.path + "/" + name + ".copy"});
        EXPECT_EQ(merged.status, 0) << merged.err;
    }
    // Folds in on each machine, lets Syncthing carry what that wrote (how far
    // each applied the others), and folds in again; the standard error of
    // each machine's runs.
    std::vector<std::string> foldEverywhere(const std::vector<std::string>& names) {
        std::vector<std::string> said(names.size());
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(waitInSync(pair));
            for (std::size_t i = 0; i < names.size(); ++i) {
                const CommandResult folded = marlek(names[i], {"sync"});
                EXPECT_EQ(folded.status, 0) << folded.err;
                said[i] += folded.err;
            }
        }
        return said;
    }
    // What only the journals may be in a synced folder, and what never.
    void expectFoldersHoldOnlyJournals() {
        for (const std::string& folder : {pair.one.folder, pair.two.folder}) {
            for (const std::string& name : directoryNames(folder)) {
                EXPECT_EQ(name.find("sync-conflict"), std::string::npos) << "a conflict copy: " << name;
                EXPECT_TRUE(name == ".stfolder" || (name.size() == 12 && name.substr(8) == ".JNL"))
                    << "in " << folder << ": " << name;
            }
            EXPECT_EQ(directoryNames(pair.one.folder), directoryNames(pair.two.folder));
        }
    }
};

TEST_F(SyncedBySyncthing, ChangesMadeApartMeetOnceEachAndTheDoubleCorrectionIsNamed) {
    writeFileBytes(dir("a") + "/MARLEK.DAT", lines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(marlek("a", {"sync", pair.one.folder}).status, 0);
    ASSERT_TRUE(waitInSync(pair));
    const CommandResult joined = marlek("b", {"sync", pair.two.folder});
    EXPECT_NE(joined.out.find(": 0 entries journaled, 10 folded in."), std::string::npos) << joined.out;
    ASSERT_TRUE(waitInSync(pair));

    ASSERT_TRUE(pausePeers(pair, true));
    // a: two recordings, day 5 corrected to 45 minutes, days 3 and 7 deleted.
    add("a", 11);
    add("a", 12, 5);
    change("a", line(5), line(5, 45));
    change("a", line(3));
    change("a", line(7));
    // b: two recordings, one on the main screen; day 5 corrected to 20
    // minutes, days 3 and 8 deleted, day 8 in the browser.
    add("b", 13);
    add("b", 12, 5);  // the same value as a's: recorded twice, kept twice
    change("b", line(5), line(5, 20));
    change("b", line(3));
    {
        Session s;
        SessionOptions options;
        options.fakeTime = "@2026-12-20 10:00:00";
        ASSERT_TRUE(startSession(s, dir("b"), options));
        // Day 8 is the browser's seventh entry once day 3 went: the cursor
        // starts on the first.
        std::vector<std::string> keys = {std::string(key::f1)};
        for (int i = 0; i < 6; ++i) keys.push_back(std::string(key::down));
        for (const std::string& k : keys) ASSERT_TRUE(typeKeys(s, k));
        ASSERT_TRUE(pressKeys(s, {" ", "D", "Y"}));
        ASSERT_TRUE(pressKeys(s, {std::string(key::enter)}));
        ASSERT_TRUE(typeKeys(s, "115"));
        sendKeys(s, "\r\r");
        ASSERT_TRUE(waitForExit(s));
        EXPECT_EQ(exitStatus(s), 0) << screenDump(s);
    }
    ASSERT_EQ(countOf(log("b"), line(8)), 0u) << log("b");
    ASSERT_TRUE(pausePeers(pair, false));

    const std::vector<std::string> said = foldEverywhere({"a", "b"});
    const std::string expected = lines({1, 2, 4}) + line(5, 20) + line(5, 45) + lines({6, 9, 10, 11}) +
                                 line(12, 5) + line(12, 5) + line(13) +
                                 logLineOf({.weekday = "SUN", .day = 20, .month = "DEC", .year = 2026, .hour = 10,
                                            .minute = 0, .hoursOnLine = 1, .minutesOnLine = 15});
    EXPECT_EQ(log("a"), expected);
    EXPECT_EQ(log("b"), log("a"));
    // Named once on each machine, each naming its own correction first.
    for (const std::string& err : said) {
        EXPECT_EQ(countOf(err, "corrected two ways, both kept"), 1u) << err;
        EXPECT_NE(err.find("\"10:00a   SAT 05 DEC 26   00:30   $   6.40\" corrected two ways"), std::string::npos) << err;
    }
    EXPECT_NE(said[0].find("00:45   $   9.60\" (this machine)"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("00:20   $   4.27\" (this machine)"), std::string::npos) << said[1];
    expectFoldersHoldOnlyJournals();
    for (const char* name : {"a", "b"})
        EXPECT_EQ(directoryNames(dir(name)), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK", "MARLEK.POS", "MARLEK.SYN"}));
}

TEST_F(SyncedBySyncthing, RecordingOnOneSideWhileTheyMeetLosesNothing) {
    ASSERT_EQ(marlek("a", {"sync", pair.one.folder}).status, 0);
    ASSERT_EQ(marlek("b", {"sync", pair.two.folder}).status, 0);
    ASSERT_TRUE(waitInSync(pair));
    ASSERT_TRUE(pausePeers(pair, true));
    for (int day = 1; day <= 5; ++day) add("b", day);
    ASSERT_TRUE(pausePeers(pair, false));
    // a records again and again while Syncthing brings b's journal in and
    // takes a's out.
    for (int i = 0; i < 40; ++i) {
        add("a", 10 + i % 15, i + 1);
        if (i % 10 == 0) {
            EXPECT_EQ(marlek("b", {"sync"}).status, 0);
        }
    }
    foldEverywhere({"a", "b"});
    for (int day = 1; day <= 5; ++day) EXPECT_EQ(countOf(log("a"), line(day)), 1u) << day;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(countOf(log("a"), line(10 + i % 15, i + 1)), 1u) << i;
    EXPECT_EQ(countOf(log("a"), "\n"), 45u);
    EXPECT_EQ(log("b"), log("a"));
    expectFoldersHoldOnlyJournals();
}

TEST_F(SyncedBySyncthing, AnEditByHandOnOneSideHolds) {
    writeFileBytes(dir("a") + "/MARLEK.DAT", lines({1, 2, 3}));
    ASSERT_EQ(marlek("a", {"sync", pair.one.folder}).status, 0);
    ASSERT_TRUE(waitInSync(pair));
    ASSERT_EQ(marlek("b", {"sync", pair.two.folder}).status, 0);
    ASSERT_TRUE(waitInSync(pair));
    ASSERT_TRUE(pausePeers(pair, true));
    // An editor on a: day 2 changed in place, a line typed in at the end.
    writeFileBytes(dir("a") + "/MARLEK.DAT", line(1) + line(2, 50) + line(3) + "FRIDEC10 00 4 2026 0 7 12.50 .30\n");
    add("b", 5);
    ASSERT_TRUE(pausePeers(pair, false));
    foldEverywhere({"a", "b"});
    EXPECT_EQ(log("a"), line(1) + line(2, 50) + line(3) + line(4, 7) + line(5));
    EXPECT_EQ(log("b"), log("a"));
    expectFoldersHoldOnlyJournals();
}

TEST_F(SyncedBySyncthing, ThreeDataDirectoriesEachJoinWithALogOfTheirOwn) {
    // Two data directories on the first machine's folder, one on the other's.
    writeFileBytes(dir("a1") + "/MARLEK.DAT", lines({1, 2}));
    writeFileBytes(dir("a2") + "/MARLEK.DAT", lines({2, 3}));
    writeFileBytes(dir("b") + "/MARLEK.DAT", lines({3, 4}));
    ASSERT_EQ(marlek("a1", {"sync", pair.one.folder}).status, 0);
    ASSERT_EQ(marlek("a2", {"sync", pair.one.folder}).status, 0);
    ASSERT_TRUE(waitInSync(pair));
    ASSERT_EQ(marlek("b", {"sync", pair.two.folder}).status, 0);
    add("a1", 5);
    add("b", 6);
    foldEverywhere({"a1", "a2", "b"});
    // An entry two logs held when they joined is one entry.
    const std::string expected = lines({1, 2, 3, 4, 5, 6});
    for (const char* name : {"a1", "a2", "b"}) EXPECT_EQ(log(name), expected) << name;
    EXPECT_EQ(directoryNames(pair.one.folder).size(), 4u);  // .stfolder and three journals
    expectFoldersHoldOnlyJournals();
}

}  // namespace

/*
 * Checks the journal's line forms, its file names and its reading and writing against text spelled
 * out by hand. The JournalForm and JournalNames tests work on strings alone, while those on
 * JournalFileTest put a journal in a scratch folder, call one function on it and look at the
 * bytes, the reading or the exit code that results. Where a function ends the program, the call
 * runs inside EXPECT_EXIT, in a child process, so the test program itself goes on. Damaged input
 * is kept in two tables, one for single lines and one for whole journals, and each row runs as a
 * test of its own.
 */
#include "store/journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "store/file_faults.h"
#include "store/log_file.h"
#include "testing/case_names.h"
#include "testing/example_log_entries.h"
#include "testing/file_fault_test.h"

namespace {

// 21 December 2026 at 10:00, 1:30 on line, at the default rates.
LogEntry entry(int minutes = 30) {
    // Only the minutes on line vary: a test that needs a second, different entry calls entry(31),
    // and everything else stays as entryText has it.
    return logEntryOf({.weekday = "MON", .day = 21, .month = "DEC", .year = 2026, .hour = 10,
                       .minute = 0, .hoursOnLine = 1, .minutesOnLine = minutes});
}
// What entry() gives in the log's form, without the line end, so that a test can add CR LF, LF or
// nothing. It must stay above the two tables of damage: they build their strings from it when the
// program starts, and within one file such objects are made in the order they stand.
const std::string entryText = "MONDEC10 0 21 2026 1 30  1.2500000000E+01  3.0000000000E-01";

// The expected lines are written out rather than read back, so a change of the form on disk shows
// even when writer and reader change together.
TEST(JournalForm, LinesAreTheLogsOwnFormBesideTheirIds) {
    EXPECT_EQ(journalHeader("3F9A2C7B", 1, 0), "JOURNAL 3F9A2C7B 1 0\r\n");
    EXPECT_EQ(addedLine("3F9A2C7B:17", entry()), "+ 3F9A2C7B:17 " + entryText + "\r\n");
    EXPECT_EQ(removedLine("5B0C11D2:3", entry()), "- 5B0C11D2:3 " + entryText + "\r\n");
    EXPECT_EQ(appliedLine("5B0C11D2", 2, 4096), "= 5B0C11D2 2 4096\r\n");
    EXPECT_EQ(entryId("5B0C11D2", 3), "5B0C11D2:3");
}

// The lines go in without their line ends, as the parser wants them. One JournalLine serves all
// four, so each parse has to set the kind and the fields of its own line over what the last one
// left.
TEST(JournalForm, EveryLineReadsBackAsWritten) {
    std::string problem;
    JournalLine line;
    ASSERT_TRUE(parseJournalLine("+ 3F9A2C7B:17 " + entryText, line, problem)) << problem;
    EXPECT_EQ(line.kind, JournalKind::added);
    EXPECT_EQ(line.id, "3F9A2C7B:17");
    EXPECT_EQ(logLineText(line.entry), entryText + "\r\n");
    ASSERT_TRUE(parseJournalLine("- 5B0C11D2:3 " + entryText, line, problem)) << problem;
    EXPECT_EQ(line.kind, JournalKind::removed);
    EXPECT_EQ(line.id, "5B0C11D2:3");
    ASSERT_TRUE(parseJournalLine("= 5B0C11D2 2 4096", line, problem)) << problem;
    EXPECT_EQ(line.kind, JournalKind::applied);
    EXPECT_EQ(line.machine, "5B0C11D2");
    EXPECT_EQ(line.generation, 2u);
    EXPECT_EQ(line.number, 4096);
    ASSERT_TRUE(parseJournalLine("JOURNAL 3F9A2C7B 3 12", line, problem)) << problem;
    EXPECT_EQ(line.kind, JournalKind::header);
    EXPECT_EQ(line.machine, "3F9A2C7B");
    EXPECT_EQ(line.generation, 3u);
    EXPECT_EQ(line.number, 12);
}

// Ids and machines are kept in rooms of their own size in the line: the
// longest id the reader takes fills its room whole.
TEST(JournalForm, TheLongestIdIsKeptWhole) {
    std::string problem;
    JournalLine line;
    // The id is 8 + 1 + 18 = 27 characters, exactly entryIdLength. Its number still fits 64 bits;
    // one digit more is refused, as the table below has it.
    ASSERT_TRUE(parseJournalLine("+ 3F9A2C7B:123456789012345678 " + entryText, line, problem))
        << problem;
    EXPECT_EQ(line.id, "3F9A2C7B:123456789012345678");
    EXPECT_EQ(line.sequence, 123456789012345678u);
    EXPECT_EQ(addedLine(line.id, line.entry), "+ 3F9A2C7B:123456789012345678 " + entryText + "\r\n");
}

// The text is a std::string because one case holds a NUL, at which a plain character pointer would
// seem to end. The problem is compared whole, so a reworded message has to be changed here too.
struct DamagedLine {
    const char* name;
    std::string text;
    const char* problem;
};

// A row should be wrong in one field only, since the problem names just one. "MONDEC99999" still
// has an hour made of digits, so it is out of range, where the minute "x" is not a number at all.
// Anything after the last number counts against that number's field: "10 x" is a bad offset.
const DamagedLine damagedLines[] = {
    {"no kind", "* 3F9A2C7B:1 " + entryText, "not a journal line"},
    {"empty", "", "not a journal line"},
    {"a number 0", "+ 3F9A2C7B:0 " + entryText, "not an entry id in the id field"},
    {"a lower-case machine", "+ 3f9a2c7b:1 " + entryText, "not an entry id in the id field"},
    {"a short machine", "+ 3F9A2C7:1 " + entryText, "not an entry id in the id field"},
    {"no number", "+ 3F9A2C7B: " + entryText, "not an entry id in the id field"},
    {"a number of 19 digits", "+ 3F9A2C7B:1234567890123456789 " + entryText, "not an entry id in the id field"},
    {"a machine of a G", "+ 3F9A2C7G:1 " + entryText, "not an entry id in the id field"},
    {"a machine of a NUL", std::string("= 3F9A2C7\0 1 10", 16), "not a machine id in the machine field"},
    {"no entry", "+ 3F9A2C7B:1", "no entry after the id"},
    {"a bad minute", "+ 3F9A2C7B:1 MONDEC10 x 21 2026 1 30 12.5 0.3", "not a number in the minute field"},
    {"a missing rate", "- 3F9A2C7B:1 MONDEC10 0 21 2026 1 30 12.5", "nothing in the surcharge rate field"},
    {"an hour out of range", "+ 3F9A2C7B:1 MONDEC99999 0 21 2026 1 30 12.5 0.3", "a number out of range in the hour field"},
    {"an offset missing", "= 5B0C11D2 1", "not a number in the offset field"},
    {"a generation 0", "= 5B0C11D2 0 10", "not a number in the generation field"},
    {"more after the offset", "= 5B0C11D2 1 10 x", "not a number in the offset field"},
    {"a header without a count", "JOURNAL 3F9A2C7B 1", "not a number in the compacted field"},
    {"a header of no machine", "JOURNAL HOST 1 0", "not a machine id in the machine field"},
};

struct JournalDamage : testing::TestWithParam<DamagedLine> {};

TEST_P(JournalDamage, IsNamed) {
    std::string problem;
    JournalLine line;
    EXPECT_FALSE(parseJournalLine(GetParam().text, line, problem));
    EXPECT_EQ(problem, GetParam().problem);
}

// The last argument makes a test's name from its row. Googletest needs these names to differ
// within a suite, so two rows should not share a name.
INSTANTIATE_TEST_SUITE_P(Journal, JournalDamage, testing::ValuesIn(damagedLines), CaseName());

TEST(JournalNames, AreTheMachineAndJnl) {
    std::string machine;
    EXPECT_EQ(journalFileName("3F9A2C7B"), "3F9A2C7B.JNL");
    EXPECT_TRUE(journalMachineOf("3F9A2C7B.JNL", machine));
    EXPECT_EQ(machine, "3F9A2C7B");
    // A sync engine on a file system without letter case may lower it.
    EXPECT_TRUE(journalMachineOf("3f9a2c7b.jnl", machine));
    // The machine comes back in upper case whatever the file's name has, so it matches the ids
    // inside journals, where a lower-case machine is refused.
    EXPECT_EQ(machine, "3F9A2C7B");
    // The whole name has to match: a sync engine's temporary or conflict copy holds the machine
    // and JNL too, but reading it as a journal would bring in a second version of one.
    for (const char* other : {"3F9A2C7B.TMP", "3F9A2C7.JNL", "3F9A2C7BX.JNL", ".syncthing.3F9A2C7B.JNL.tmp",
                              "3F9A2C7G.JNL", "MARLEK.DAT", "3F9A2C7B.sync-conflict-20261226-1.JNL"})
        EXPECT_FALSE(journalMachineOf(other, machine)) << other;
    // Where sync --compact writes a journal's replacement.
    EXPECT_TRUE(journalReplacementMachineOf("3f9a2c7b.tmp", machine));
    EXPECT_EQ(machine, "3F9A2C7B");
    for (const char* other : {"3F9A2C7B.JNL", "3F9A2C7G.TMP", "SORTFILE.TMP"})
        EXPECT_FALSE(journalReplacementMachineOf(other, machine)) << other;
}

TEST(JournalNames, MachineIdsAreRandomHexadecimal) {
    std::set<std::string> made;
    for (int i = 0; i < 20; ++i) {
        const std::string id = makeMachineId();
        EXPECT_TRUE(isMachineId(id)) << id;
        made.insert(id);
    }
    // Eight hexadecimal digits give 16^8, about 4.3 billion ids, so even one repeat among 20 is
    // very unlikely. The check lets one pass (19 different ids are enough) and still catches a
    // generator that keeps giving the same id.
    EXPECT_GT(made.size(), 18u);
}

// Compared as text, "10" would come before "9", so the numbers have to be compared as numbers. The
// machine decides first: 99 of one comes before 1 of the next. An id is not before itself, which
// sorting needs.
TEST(JournalNames, IdsOrderByMachineThenNumber) {
    EXPECT_TRUE(idBefore("3F9A2C7B:9", "3F9A2C7B:10"));
    EXPECT_FALSE(idBefore("3F9A2C7B:10", "3F9A2C7B:9"));
    EXPECT_TRUE(idBefore("3F9A2C7B:99", "5B0C11D2:1"));
    EXPECT_FALSE(idBefore("3F9A2C7B:4", "3F9A2C7B:4"));
}

class JournalFileTest : public FileFaultTest {
protected:
    std::string path() const { return scratch.path + "/3F9A2C7B.JNL"; }
};

// Both calls pass the header, but it is in the file once: it is written only when the append makes
// the journal.
TEST_F(JournalFileTest, AppendsMakeItWithItsHeaderThenGrowIt) {
    const std::string header = journalHeader("3F9A2C7B", 1, 0);
    appendToJournal(path(), header, addedLine("3F9A2C7B:1", entry()));
    appendToJournal(path(), header, addedLine("3F9A2C7B:2", entry(31)));
    EXPECT_EQ(fileBytes(path()), header + addedLine("3F9A2C7B:1", entry()) + addedLine("3F9A2C7B:2", entry(31)));
}

TEST_F(JournalFileTest, AFailedFlushEndsTheProgramBeforeTheLogIsTouched) {
    // Makes the journal beforehand, so that the append under test finds it there and the fourth
    // call is the flush of the journal itself. A change in the calls appendToJournal makes moves
    // that count.
    appendToJournal(path(), journalHeader("3F9A2C7B", 1, 0), "");
    // open, fstat, write, fsync: the flush fails.
    EXPECT_EXIT(
        {
            planFault({4, EIO});
            appendToJournal(path(), journalHeader("3F9A2C7B", 1, 0), addedLine("3F9A2C7B:1", entry()));
        },
        testing::ExitedWithCode(162), "Runtime error 162 at fsync .*3F9A2C7B\\.JNL\\.");
}

TEST_F(JournalFileTest, ReadsFromAByteOnWithTheLinesNumbers) {
    const std::string header = journalHeader("3F9A2C7B", 1, 0);
    const std::string first = addedLine("3F9A2C7B:1", entry());
    const std::string second = removedLine("3F9A2C7B:1", entry());
    putFile(path(), header + first + second);
    JournalReading reading;
    readJournal(path(), 0, 0, -1, reading);
    ASSERT_EQ(reading.lines.size(), 3u);
    EXPECT_EQ(reading.lines[0].kind, JournalKind::header);
    // A line's start is counted from the beginning of the journal.
    EXPECT_EQ(reading.lines[2].start, static_cast<std::int64_t>(header.size() + first.size()));
    EXPECT_EQ(reading.end, static_cast<std::int64_t>(fileBytes(path()).size()));
    EXPECT_EQ(reading.lineCount, 3);
    EXPECT_FALSE(reading.cutShort);

    // Starting after the header means one line came before, so two lines read give a lineCount of
    // 1 + 2 = 3. The same reading is used again, and its lines are replaced, not added to.
    readJournal(path(), static_cast<std::int64_t>(header.size()), 1, -1, reading);
    ASSERT_EQ(reading.lines.size(), 2u);
    EXPECT_EQ(reading.lines[1].kind, JournalKind::removed);
    EXPECT_EQ(reading.lineCount, 3);
    // Up to a byte: the lines that end before it.
    readJournal(path(), 0, 0, static_cast<std::int64_t>(header.size() + first.size()), reading);
    EXPECT_EQ(reading.lines.size(), 2u);
}

TEST_F(JournalFileTest, ALineCutShortWaitsForTheRest) {
    const std::string header = journalHeader("3F9A2C7B", 1, 0);
    const std::string whole = addedLine("3F9A2C7B:1", entry());
    const std::string next = addedLine("3F9A2C7B:2", entry(31));
    // The cuts leave the "+" alone, part of the line, and all but the LF. In the last case the
    // entry and its CR are there, yet the line still does not count as whole.
    for (std::size_t cut : {std::size_t{1}, std::size_t{20}, next.size() - 1}) {
        SCOPED_TRACE(cut);
        putFile(path(), header + whole + next.substr(0, cut));
        JournalReading reading;
        readJournal(path(), 0, 0, -1, reading);
        EXPECT_EQ(reading.lines.size(), 2u);
        EXPECT_TRUE(reading.cutShort);
        EXPECT_EQ(reading.end, static_cast<std::int64_t>(header.size() + whole.size()));
        // The rest comes: read on from where the whole lines ended.
        putFile(path(), header + whole + next);
        const std::int64_t from = reading.end;
        readJournal(path(), from, reading.lineCount, -1, reading);
        ASSERT_EQ(reading.lines.size(), 1u);
        EXPECT_EQ(reading.lines[0].id, "3F9A2C7B:2");
        EXPECT_EQ(reading.lineCount, 3);
        EXPECT_FALSE(reading.cutShort);
    }
}

// The entry is written back with a single CR LF, so the line end read leaves no trace in it.
TEST_F(JournalFileTest, LfLineEndsReadToo) {
    putFile(path(), "JOURNAL 3F9A2C7B 1 0\n+ 3F9A2C7B:1 " + entryText + "\n");
    JournalReading reading;
    readJournal(path(), 0, 0, -1, reading);
    ASSERT_EQ(reading.lines.size(), 2u);
    EXPECT_EQ(logLineText(reading.lines[1].entry), entryText + "\r\n");
}

TEST_F(JournalFileTest, AJournalNotThereReadsAsEmpty) {
    JournalReading reading;
    readJournal(path(), 0, 0, -1, reading);
    EXPECT_TRUE(reading.lines.empty());
    EXPECT_EQ(reading.size, 0);
    JournalLine header;
    EXPECT_FALSE(readJournalHeader(path(), header));
}

// The message is a regular expression looked for within the error output, hence the escaped dots;
// the folder before the file name may be left out.
struct DamagedJournal {
    const char* name;
    std::string bytes;
    const char* message;
};

const DamagedJournal damagedJournals[] = {
    {"a damaged entry",
     "JOURNAL 3F9A2C7B 1 0\r\n+ 3F9A2C7B:1 " + entryText + "\r\n+ 3F9A2C7B:2 MONDEC10 0 21 2026 x 30 12.5 0.3\r\n",
     "3F9A2C7B\\.JNL line 3: not a number in the hours field"},
    {"no header", "+ 3F9A2C7B:1 " + entryText + "\r\n", "3F9A2C7B\\.JNL line 1: not a journal's first line"},
    {"a second header", "JOURNAL 3F9A2C7B 1 0\r\nJOURNAL 3F9A2C7B 1 0\r\n", "3F9A2C7B\\.JNL line 2: a second header"},
    {"a line of no kind", "JOURNAL 3F9A2C7B 1 0\r\nhello\r\n", "3F9A2C7B\\.JNL line 2: not a journal line"},
};

// JournalFileTest is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
struct JournalFileDamage : JournalFileTest, testing::WithParamInterface<DamagedJournal> {};

TEST_P(JournalFileDamage, Ends106NamingTheJournalAndLine) {
    putFile(path(), GetParam().bytes);
    JournalReading reading;
    EXPECT_EXIT(readJournal(path(), 0, 0, -1, reading), testing::ExitedWithCode(106), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalFileDamage, testing::ValuesIn(damagedJournals), CaseName());

TEST_F(JournalFileTest, TheHeaderAloneIsReadFromTheFront) {
    putFile(path(), "JOURNAL 3F9A2C7B 2 5\r\n+ 3F9A2C7B:1 " + entryText + "\r\n");
    JournalLine header;
    ASSERT_TRUE(readJournalHeader(path(), header));
    EXPECT_EQ(header.generation, 2u);
    EXPECT_EQ(header.number, 5);
    // A header still without its line end gives false, as an empty journal does, and does not end
    // the program as a damaged one would.
    putFile(path(), "JOURNAL 3F9A");
    EXPECT_FALSE(readJournalHeader(path(), header));
}

// The length given is the byte after the last whole line, which is what a reading's end holds.
// Were the half line left, the next append would run straight on from it and make one damaged line
// of the two.
TEST_F(JournalFileTest, ACutTakesOffAnUnfinishedLine) {
    const std::string header = journalHeader("3F9A2C7B", 1, 0);
    putFile(path(), header + "+ 3F9A2C7B:1 MONDEC");
    cutJournal(path(), static_cast<std::int64_t>(header.size()));
    EXPECT_EQ(fileBytes(path()), header);
}

}  // namespace

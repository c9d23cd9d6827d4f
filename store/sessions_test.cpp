/*
 * Exercises the starting, stopping, dropping and showing of sessions against real files in a
 * scratch directory. The tests put bytes in MARLEK.ON and MARLEK.DAT or let startSession write
 * them, make a call, then compare the returned change and the files, mostly byte for byte. Times
 * hang on one fixed instant, lateNovember, and the fixture's stop() asks an hour after it, so the
 * expected stamps and minutes can be worked out by hand. The two tests of splitting and rounding
 * minutes write no file.
 */
#include "store/sessions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/log_file.h"
#include "testing/example_entries.h"
#include "testing/scratch_directory_test.h"
#include "testing/time_zone.h"

namespace {

// 2026-11-28 21:15:40 in Berlin, +01:00.
constexpr std::int64_t lateNovember = 1795896940;

// Builds the expected lines of both files. The stamps in them are local time, so they hold only
// under the Berlin zone set here.
class Sessions : public ScratchDirectoryTest {
protected:
    ScopedTimeZone zone{"Europe/Berlin"};
    RateSettings settings;  // 12.50 and 0.30, here

    std::string boot = currentBoot();
    // The unnamed session is passed as "-", the form it has in the file, not as "". closing is the
    // minutes a stop marked; when empty, its leading space is left out too.
    std::string line(const std::string& id, const char* start, const std::string& inBoot,
                     const std::string& closing = "") {
        return id + " " + start + " " + inBoot + (closing.empty() ? "" : " " + closing) + "\r\n";
    }
    // Month and year are fixed to November 2026, so an entry of December has to be built with
    // logLineOf itself.
    std::string entry(int day, int hour, int minute, int hours, int minutes) {
        return logLineOf({.weekday = day == 28 ? "SAT" : day == 27 ? "FRI" : "SUN",
                          .day = day,
                          .month = "NOV",
                          .year = 2026,
                          .hour = hour,
                          .minute = minute,
                          .hoursOnLine = hours,
                          .minutesOnLine = minutes});
    }
    // The value at fills both request.at and request.seconds, since end decides which of them
    // counts. The stop comes at 22:15:40, an hour after lateNovember.
    StopRequest stop(const std::string& id, SessionEnd end, std::int64_t at = 0) {
        StopRequest request;
        request.id = id;
        request.end = end;
        request.now = lateNovember + 3600;
        request.at = at;
        request.seconds = at;
        return request;
    }
};

TEST(SessionMinutes, AStartedMinuteCounts) {
    // 61 seconds start a second minute and give 2, while an end 30 seconds before the start gives
    // 0, not a negative time.
    const struct {
        std::int64_t seconds, minutes;
    } cases[] = {{0, 0}, {1, 1}, {59, 1}, {60, 1}, {61, 2}, {5400, 90}, {5401, 91}, {-30, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(sessionMinutes(lateNovember, lateNovember + c.seconds), c.minutes) << c.seconds;
}

TEST_F(Sessions, OneHundredHoursAndMoreAreSeveralEntriesEachAtItsOwnStart) {
    // Parts are filled to 5999 minutes before the next begins: 12000 is 5999 + 5999 + 2. Zero
    // minutes still give one entry, of no length.
    const struct {
        std::int64_t minutes;
        std::vector<int> parts;
    } cases[] = {{0, {0}}, {42, {42}}, {5999, {5999}}, {6000, {5999, 1}},
                 {12000, {5999, 5999, 2}}};
    for (const auto& c : cases) {
        const std::vector<LogEntry> entries = sessionEntries(lateNovember, c.minutes, settings);
        // Must stop the test on a mismatch, as the loop below indexes parts by the entries' count.
        ASSERT_EQ(entries.size(), c.parts.size()) << c.minutes;
        std::int64_t start = lateNovember;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const ClockStamp at = localStamp(start);
            EXPECT_EQ(entries[i].hoursOnLine * 60 + entries[i].minutesOnLine, c.parts[i]);
            EXPECT_EQ(entries[i].day, at.day);
            EXPECT_EQ(entries[i].hour, at.hour);
            EXPECT_EQ(entries[i].minute, at.minute);
            EXPECT_EQ(entries[i].hourlyRate, 12.5);
            // The next entry starts where this one ends, counted in elapsed seconds and not in
            // clock time, which matters when the clocks change.
            start += c.parts[i] * 60;
        }
    }
    // From 20:00 summer time on 24 October: 99:59 later the clocks show
    // winter time, so the second entry starts at 22:59, not 23:59.
    ClockStamp evening = localStamp(lateNovember);
    // The weekday and year stay those of lateNovember; 24 October is exactly five weeks earlier,
    // so it is a Saturday too.
    evening.monthName = "OCT";
    evening.day = 24;
    evening.hour = 20;
    evening.minute = 0;
    const std::vector<LogEntry> entries = sessionEntries(instantOf(evening), 6000, settings);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].day, 28);
    EXPECT_EQ(entries[1].weekdayName, "WED");
    EXPECT_EQ(entries[1].hour, 22);
    EXPECT_EQ(entries[1].minute, 59);
}

TEST_F(Sessions, StartingWhatIsOpenChangesNothing) {
    ASSERT_EQ(startSession(settings, "ppp0", lateNovember).refusal, SessionRefusal::none);
    const std::string opened = fileBytes("MARLEK.ON");
    EXPECT_EQ(opened, line("ppp0", "2026-11-28T21:15:40+01:00", boot));
    // The refusal hands back the session already open, with its first start and not the one asked
    // for now.
    const SessionChange again = startSession(settings, "ppp0", lateNovember + 60);
    EXPECT_EQ(again.refusal, SessionRefusal::alreadyOpen);
    EXPECT_EQ(again.session.start, lateNovember);
    EXPECT_EQ(fileBytes("MARLEK.ON"), opened);
    EXPECT_EQ(startSession(settings, "", lateNovember + 60).refusal, SessionRefusal::none);
    EXPECT_EQ(fileBytes("MARLEK.ON"), opened + line("-", "2026-11-28T21:16:40+01:00", boot));
    EXPECT_FALSE(pathPresent("MARLEK.DAT"));
}

// ppp0 open since Friday in an earlier boot, and again since 21:15 in this one.
TEST_F(Sessions, AStopFindsItsSessionByBootAndEnd) {
    const std::string stale = line("ppp0", "2026-11-27T20:00:00+01:00", "an-earlier-boot");
    const std::string current = line("ppp0", "2026-11-28T21:15:40+01:00", boot);
    // Friday 20:00:00 to 21:15:40 is 75 minutes and 40 seconds, so the "at" case records 1:16.
    // With seconds the entry starts that long before now, whatever the session's own start: 5400
    // before 22:15:40 is 20:45:40, though ppp0 opened at 21:15:40. A refused stop leaves the
    // sessions as they were and makes no log.
    const struct {
        const char* name;
        std::string sessions;
        StopRequest request;
        SessionRefusal refusal;
        std::string left;  // MARLEK.ON after it
        std::string log;
    } cases[] = {
        {"now: this boot's", stale + current, stop("ppp0", SessionEnd::now), SessionRefusal::none,
         stale, entry(28, 21, 15, 1, 0)},
        {"at: the latest opened by then", stale + current,
         stop("ppp0", SessionEnd::at, lateNovember - 86400), SessionRefusal::none, current,
         entry(27, 20, 0, 1, 16)},
        {"now: only an earlier boot's", stale, stop("ppp0", SessionEnd::now),
         SessionRefusal::earlierBoot, stale, ""},
        {"at: before every start", stale + current,
         stop("ppp0", SessionEnd::at, lateNovember - 2 * 86400), SessionRefusal::endBeforeStart,
         stale + current, ""},
        {"another name", stale + current, stop("wg0", SessionEnd::now), SessionRefusal::notOpen,
         stale + current, ""},
        {"seconds: this boot's, for the seconds given", stale + current,
         stop("ppp0", SessionEnd::seconds, 5400), SessionRefusal::none, stale,
         entry(28, 20, 45, 1, 30)},
        {"seconds: none open", stale, stop("wg0", SessionEnd::seconds, 61), SessionRefusal::none,
         stale, entry(28, 22, 14, 0, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putFile("MARLEK.ON", c.sessions);
        // The cases share one directory, so the log of the case before has to go.
        std::filesystem::remove("MARLEK.DAT");
        const SessionChange change = stopSession(settings, c.request);
        EXPECT_EQ(change.refusal, c.refusal);
        EXPECT_EQ(fileBytes("MARLEK.ON"), c.left);
        EXPECT_EQ(pathPresent("MARLEK.DAT") ? fileBytes("MARLEK.DAT") : "", c.log);
        EXPECT_FALSE(pathPresent("SESSIONS.TMP"));
    }
}

TEST_F(Sessions, TheLastStopTakesTheFileAway) {
    ASSERT_EQ(startSession(settings, "", lateNovember).refusal, SessionRefusal::none);
    // One hour costs 12.50 + 0.30 = 12.80, the whole month's total as the log was empty. With no
    // session left MARLEK.ON is removed, not kept empty.
    const SessionChange change = stopSession(settings, stop("", SessionEnd::now));
    EXPECT_TRUE(change.closed);
    ASSERT_EQ(change.recorded.size(), 1u);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), entry(28, 21, 15, 1, 0));
    EXPECT_FALSE(pathPresent("MARLEK.ON"));
    EXPECT_DOUBLE_EQ(change.monthTotal, 12.8);
}

// A stop killed after it marked its session: the next start or stop records
// what the log lacks of it, once, and takes the mark away.
TEST_F(Sessions, AStopCutShortIsFinishedOnce) {
    // 100:01 from Friday 20:00: 99:59 from 20:00, then 0:02 from Tuesday 23:59.
    const std::string marked = line("ppp0", "2026-11-27T20:00:00+01:00", boot, "6001");
    const std::string first = entry(27, 20, 0, 99, 59);
    const std::string second = logLineOf({.weekday = "TUE", .day = 1, .month = "DEC", .year = 2026,
                                          .hour = 23, .minute = 59, .hoursOnLine = 0, .minutesOnLine = 2});
    // Dated between the two parts, so the comparison also shows that a missing entry goes to its
    // place by date and not to the end.
    const std::string other = entry(28, 9, 0, 0, 30);
    const struct {
        const char* name;
        std::string log;
    } cases[] = {{"nothing recorded yet", other},
                 {"the first entry recorded", first + other},
                 {"both recorded", first + other + second}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putFile("MARLEK.ON", marked + line("wg0", "2026-11-28T21:00:00+01:00", boot));
        putFile("MARLEK.DAT", c.log);
        // A start under another name finishes the marked stop as well: ppp0 goes, wg0 keeps its
        // place unmarked, and the new session comes last.
        const SessionChange change = startSession(settings, "", lateNovember);
        ASSERT_EQ(change.notes.finished.size(), 1u);
        EXPECT_EQ(change.notes.finished[0].closingMinutes, 6001);
        EXPECT_EQ(fileBytes("MARLEK.DAT"), first + other + second);
        EXPECT_EQ(fileBytes("MARLEK.ON"), line("wg0", "2026-11-28T21:00:00+01:00", boot) +
                                              line("-", "2026-11-28T21:15:40+01:00", boot));
        // Finished once: the next turn finds nothing to finish.
        EXPECT_TRUE(stopSession(settings, stop("", SessionEnd::now)).notes.finished.empty());
    }
}

TEST_F(Sessions, ADroppedSessionLeavesNoEntry) {
    const SessionChange opened = startSession(settings, "x", lateNovember);
    // Keeps a second session open, so that MARLEK.ON is still there to compare after the drop.
    ASSERT_EQ(startSession(settings, "y", lateNovember).refusal, SessionRefusal::none);
    EXPECT_TRUE(dropSession(settings, opened.session).closed);
    EXPECT_EQ(fileBytes("MARLEK.ON"), line("y", "2026-11-28T21:15:40+01:00", boot));
    EXPECT_FALSE(dropSession(settings, opened.session).closed);
    EXPECT_FALSE(pathPresent("MARLEK.DAT"));
}

TEST_F(Sessions, TheStateABarShows) {
    putFile("MARLEK.DAT", entry(2, 9, 0, 1, 30) + entry(28, 9, 0, 0, 30));
    putFile("MARLEK.ON", line("ppp0", "2026-11-28T21:15:40+01:00", boot) +
                             line("old", "2026-11-20T08:00:00+01:00", "an-earlier-boot") +
                             line("wg0", "2026-11-28T20:00:00+01:00", boot, "5"));
    // 41 minutes and a second count as 42. Both rates are by the hour, so the cost is 12.80 * 42 /
    // 60 = 8.96.
    const OnLineState state = readOnLineState(settings, lateNovember + 41 * 60 + 1);
    // The file has three lines, but wg0 carries a mark and is counted in cutShort instead.
    ASSERT_EQ(state.sessions.size(), 2u);
    EXPECT_EQ(state.sessions[0].line.id, "ppp0");
    EXPECT_FALSE(state.sessions[0].stale);
    EXPECT_EQ(state.sessions[0].minutes, 42);
    EXPECT_EQ(state.sessions[0].cents, 896);
    EXPECT_EQ(state.sessions[1].line.id, "old");
    EXPECT_TRUE(state.sessions[1].stale);
    EXPECT_EQ(state.sessions[1].cents, 0);
    EXPECT_EQ(state.cutShort, 1);
    EXPECT_EQ(state.today.monthName, "NOV");
    // The log's two entries alone, 1:30 and 0:30; the 896 cents still running are not in it.
    EXPECT_EQ(state.monthCents, 1920 + 640);
    // A long session costs what its entries will: each rounded on its own.
    putFile("MARLEK.ON", line("-", "2026-11-20T08:00:00+01:00", boot));
    const OnLineState week = readOnLineState(settings, lateNovember);
    ASSERT_EQ(week.sessions.size(), 1u);
    // From the 20th at 08:00:00 to the 28th at 21:15:40 is 205:15:40, so 205:16, or 12316 minutes.
    // The session is of this boot, so its time counts however old it is.
    EXPECT_EQ(week.sessions[0].minutes, 12316);
    // 99:59 twice at $1279.79, then 5:18 at $67.84: a cent more than the
    // 205:16 priced whole.
    EXPECT_EQ(week.sessions[0].cents, 2 * 127979 + 6784);
}

}  // namespace

/*
 * Checks the text forms of session times and names, the local clock around a change to winter
 * time, and MARLEK.ON written, read back and damaged. The tests that touch files run in a scratch
 * directory, and those that need local time run on BerlinTime, so the machine's own zone does not
 * matter. Most cases share the instant lateNovember, which is 21:15:40 on Berlin's clock.
 */
#include "store/session_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/scratch_directory_test.h"
#include "testing/time_zone.h"

namespace {

// Berlin's clock: +01:00 in winter, +02:00 from the last Sunday of March.
class BerlinTime : public ScratchDirectoryTest {
protected:
    // A member, so it is built with the fixture before the test's body asks for local time.
    ScopedTimeZone zone{"Europe/Berlin"};
};

// 2026-11-28 20:15:40 UTC.
constexpr std::int64_t lateNovember = 1795896940;

// Besides the plain form: a negative offset with half an hour, an offset that carries the date
// into the next day, and the first second of 1900, the earliest year read, where the instant is
// negative.
TEST(SessionTime, TextAndBack) {
    const struct {
        std::int64_t at;
        int offset;
        const char* text;
    } cases[] = {
        {lateNovember, 3600, "2026-11-28T21:15:40+01:00"},
        {lateNovember, 0, "2026-11-28T20:15:40+00:00"},
        {lateNovember, -5 * 3600 - 1800, "2026-11-28T14:45:40-05:30"},
        {lateNovember, 14 * 3600, "2026-11-29T10:15:40+14:00"},
        {0, 3600, "1970-01-01T01:00:00+01:00"},
        {-2208988800, 0, "1900-01-01T00:00:00+00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sessionTimeText(c.at, c.offset), c.text);
        // Starts at 1, as offset does, which no case expects: a parse that returned true without
        // setting them would fail.
        std::int64_t at = 1;
        int offset = 1;
        ASSERT_TRUE(parseSessionTime(c.text, at, offset)) << c.text;
        EXPECT_EQ(at, c.at) << c.text;
        EXPECT_EQ(offset, c.offset) << c.text;
    }
}

// Among these are values one past the last good one (hour 24, minute 60, second 60, offset hour
// 24, the year 1899), a 29 February in a common year and a blank after a good time.
TEST(SessionTime, OtherFormsAreNoTime) {
    for (const char* text :
         {"", "2026-11-28 21:15:40+01:00", "2026-11-28T21:15:40", "2026-11-28T21:15:40Z",
          "2026-11-28T21:15:40+0100", "2026-11-28T21:15+01:00", "2026-02-29T21:15:40+01:00",
          "2026-11-28T24:00:00+01:00", "2026-11-28T21:60:00+01:00", "2026-11-28T21:15:60+01:00",
          "1899-12-31T23:59:59+00:00", "2026-11-28T21:15:40+24:00", "2026-1a-28T21:15:40+01:00",
          "2026-11-28T21:15:40+01:00 "}) {
        std::int64_t at;
        int offset;
        EXPECT_FALSE(parseSessionTime(text, at, offset)) << text;
    }
}

TEST(SessionName, OneWordOfItsSigns) {
    const std::vector<std::string> good = {"ppp0", "wwan0", "Mobile-Broadband", "eth0.100", "a", "9",
                                           "vpn+x@home", "under_score", std::string(64, 'x')};
    // "-" is refused because it is the file's word for the unnamed session. The 65 letters are one
    // more than the longest name.
    const std::vector<std::string> bad = {"", "-", "-ppp0", ".x", "a b", "a/b", "a\tb", "caf\xc3\xa9",
                                          "a:b", "a;b", std::string(65, 'x')};
    for (const std::string& name : good)
        EXPECT_TRUE(goodSessionName(name)) << name;
    for (const std::string& name : bad) EXPECT_FALSE(goodSessionName(name)) << name;
}

TEST_F(BerlinTime, LocalTimeAcrossTheChangesOfTheClock) {
    EXPECT_EQ(localOffset(lateNovember), 3600);
    // 150 days earlier is 1 July, in summer time: the offset follows the instant asked about, not
    // today's date.
    EXPECT_EQ(localOffset(lateNovember - 150 * 86400), 7200);
    const ClockStamp stamp = localStamp(lateNovember);
    EXPECT_EQ(stamp.year, 2026);
    EXPECT_EQ(stamp.monthName, "NOV");
    EXPECT_EQ(stamp.day, 28);
    EXPECT_EQ(stamp.weekdayName, "SAT");
    EXPECT_EQ(stamp.hour, 21);
    EXPECT_EQ(stamp.minute, 15);
    // The stamp holds no seconds, so the 40 of 21:15:40 are lost on the way back.
    EXPECT_EQ(instantOf(stamp), lateNovember - 40);
    // 25 October 2026, 01:59 summer time, then 02:00 winter time an hour later.
    ClockStamp beforeTheChange = stamp;
    // The weekday name stays SAT though 25 October is a Sunday; instantOf does not look at it.
    beforeTheChange.monthName = "OCT";
    beforeTheChange.day = 25;
    beforeTheChange.hour = 1;
    beforeTheChange.minute = 59;
    const std::int64_t late = instantOf(beforeTheChange);
    EXPECT_EQ(localOffset(late), 7200);
    // 61 minutes after 01:59 the clock has reached 03:00 once and gone back, so it shows 02:00 at
    // +01:00.
    EXPECT_EQ(localOffset(late + 3600 + 60), 3600);
    EXPECT_EQ(localStamp(late + 3600 + 60).hour, 2);
}

TEST_F(BerlinTime, LinesReadBackAsWritten) {
    SessionLine named;
    named.id = "ppp0";
    named.start = lateNovember;
    named.offset = 3600;
    named.boot = "87bd75c9-d9e2-4814-ad17-d4598957e941";
    SessionLine unnamed = named;
    unnamed.id.clear();
    unnamed.closingMinutes = 42;
    TextFile out;
    createForWriting(out, "MARLEK.ON");
    writeSessionLine(out, named);
    writeSessionLine(out, unnamed);
    closeFile(out);
    EXPECT_EQ(fileBytes("MARLEK.ON"),
              "ppp0 2026-11-28T21:15:40+01:00 87bd75c9-d9e2-4814-ad17-d4598957e941\r\n"
              "- 2026-11-28T21:15:40+01:00 87bd75c9-d9e2-4814-ad17-d4598957e941 42\r\n");
    // Adds what the writer does not produce but the reader takes: an empty line, a line of blanks,
    // and a session parted by a tab and two blanks that ends in a bare LF. Five lines, three
    // sessions.
    putFile("MARLEK.ON", fileBytes("MARLEK.ON") + "\r\n  \n" +
                             "wg0\t2026-07-01T08:00:00+02:00  b\n");
    TextFile in;
    openForReading(in, "MARLEK.ON");
    const std::vector<SessionLine> lines = readSessionLines(in);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].id, "ppp0");
    EXPECT_EQ(lines[0].start, lateNovember);
    EXPECT_EQ(lines[0].offset, 3600);
    EXPECT_EQ(lines[0].boot, named.boot);
    EXPECT_EQ(lines[0].closingMinutes, -1);
    EXPECT_EQ(lines[1].id, "");
    EXPECT_EQ(lines[1].closingMinutes, 42);
    EXPECT_EQ(lines[2].id, "wg0");
    EXPECT_EQ(lines[2].offset, 7200);
    EXPECT_EQ(lines[2].boot, "b");
}

TEST_F(ScratchDirectoryTest, ADamagedLineIsNamed) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"ppp0", "not a time in the start field"},
        {"a/b 2026-11-28T21:15:40+01:00 boot", "not a name in the name field"},
        {"ppp0 2026-11-28 boot", "not a time in the start field"},
        {"ppp0 2026-11-28T21:15:40+01:00", "nothing in the boot field"},
        {"ppp0 2026-11-28T21:15:40+01:00 boot x", "not a number in the minutes field"},
        {"ppp0 2026-11-28T21:15:40+01:00 boot 1000000000", "not a number in the minutes field"},
        {"ppp0 2026-11-28T21:15:40+01:00 boot 5 6", "not a session in the session field"},
    };
    for (const auto& c : cases) {
        putFile("MARLEK.ON", std::string("wg0 2026-11-28T21:15:40+01:00 boot\r\n") + c.line + "\r\n");
        TextFile in;
        openForReading(in, "MARLEK.ON");
        // The read runs in a child process, which is the one that exits; the file is still open in
        // this one and is closed below.
        EXPECT_EXIT(readSessionLines(in), testing::ExitedWithCode(106),
                    std::string("marlek: MARLEK.ON line 2: ") + c.message)
            << c.line;
        closeFile(in);
    }
}

// The kernel's id is a UUID of 36 characters and stays the same until the next boot, so a second
// read must agree.
TEST(Boot, TheKernelsId) {
    const std::string boot = currentBoot();
    EXPECT_EQ(boot.size(), 36u) << boot;
    EXPECT_EQ(boot.find_first_of(" \n"), std::string::npos);
    EXPECT_EQ(currentBoot(), boot);
}

}  // namespace

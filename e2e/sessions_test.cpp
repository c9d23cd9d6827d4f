// Sessions through the real binary at set times: start, stop and status in
// turn, the time rounded up to whole minutes, --seconds with and without a
// start, a session of 100 hours and more, two named sessions at once, one of
// an earlier boot, and the mistakes that change nothing. The status line is
// read by a real tmux and its JSON by jq.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "testing/example_entries.h"
#include "testing/scratch_directory.h"

namespace {

const char* const fakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// marlek in dir, its clock started at when, in Berlin's time (+01:00 in
// November, +02:00 in summer).
CommandResult marlekAt(const std::string& dir, const std::string& when,
                       const std::vector<std::string>& arguments) {
    return runMarlek(dir, arguments,
                     {std::string("LD_PRELOAD=") + fakeTimeLibrary, "FAKETIME=@" + when,
                      "TZ=Europe/Berlin"});
}

// Every file of a directory with its bytes.
std::map<std::string, std::string> filesOf(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : directoryNames(dir)) files[name] = readFileBytes(dir + "/" + name);
    return files;
}

std::string novemberLine(int day, int hour, int minute, int hours, int minutes) {
    static const char* const weekdays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    // 1 November 2026 is a Sunday.
    return logLineOf({.weekday = weekdays[(day - 1) % 7],
                      .day = day,
                      .month = "NOV",
                      .year = 2026,
                      .hour = hour,
                      .minute = minute,
                      .hoursOnLine = hours,
                      .minutesOnLine = minutes});
}

std::string bootId() {
    std::string boot = readFileBytes("/proc/sys/kernel/random/boot_id");
    while (!boot.empty() && boot.back() == '\n') boot.pop_back();
    return boot;
}

struct Sessions : testing::Test {
    TempDir dir;
    std::string path(const std::string& name) const { return dir.path + "/" + name; }
    CommandResult at(const std::string& when, const std::vector<std::string>& arguments) {
        return marlekAt(dir.path, when, arguments);
    }
};

TEST_F(Sessions, FromStartToStop) {
    CommandResult started = at("2026-11-28 21:15:40", {"start"});
    ASSERT_EQ(started.status, 0) << started.err;
    EXPECT_EQ(started.out, "on line since 2026-11-28 21:15\n");
    EXPECT_EQ(started.err, "");
    EXPECT_EQ(readFileBytes(path("MARLEK.ON")), "- 2026-11-28T21:15:40+01:00 " + bootId() + "\r\n");
    EXPECT_FALSE(fileExists(path("MARLEK.DAT")));

    // 41:30 on line: 42 minutes, $8.96 at 12.50 and 0.30 an hour.
    CommandResult status = at("2026-11-28 21:57:10", {"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(status.out, "on line 0:42 $8.96 | month $0.00\n");
    EXPECT_EQ(status.err, "");

    CommandResult stopped = at("2026-11-28 21:57:10", {"stop"});
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(stopped.out, " 09:15p   SAT 28 NOV 26   00:42   $   8.96\nTOTAL COST FOR NOV 2026 : $   8.96\n");
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")), novemberLine(28, 21, 15, 0, 42));
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));

    status = at("2026-11-28 22:00:00", {"status"});
    EXPECT_EQ(status.out, "off line | month $8.96\n");
    // The timeclock export shows it where it was.
    CommandResult timeclock = at("2026-11-28 22:00:00", {"export", "--format", "timeclock"});
    EXPECT_EQ(timeclock.out, "i 2026/11/28 21:15:00 online:service  SAT 0:42\n"
                             "o 2026/11/28 21:57:00 online:service\n");
}

TEST(SessionTimes, AStartedMinuteCounts) {
    const struct {
        const char* stop;
        const char* row;
    } cases[] = {
        {"2026-11-28 21:15:40", " 09:15p   SAT 28 NOV 26   00:00   $   0.00"},
        {"2026-11-28 21:15:41", " 09:15p   SAT 28 NOV 26   00:01   $   0.21"},
        {"2026-11-28 21:16:40", " 09:15p   SAT 28 NOV 26   00:01   $   0.21"},
        {"2026-11-28 21:16:41", " 09:15p   SAT 28 NOV 26   00:02   $   0.43"},
        {"2026-11-29 00:45:00", " 09:15p   SAT 28 NOV 26   03:30   $  44.80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        TempDir dir;
        ASSERT_EQ(marlekAt(dir.path, "2026-11-28 21:15:40", {"start"}).status, 0);
        CommandResult stopped = marlekAt(dir.path, c.stop, {"stop"});
        ASSERT_EQ(stopped.status, 0) << stopped.err;
        EXPECT_EQ(stopped.out.substr(0, stopped.out.find('\n')), c.row);
    }
    // --at takes the minute given: 21:15:40 to 22:00 is 44:20, 45 minutes.
    TempDir dir;
    ASSERT_EQ(marlekAt(dir.path, "2026-11-28 21:15:40", {"start", "--id", "ppp0"}).status, 0);
    CommandResult stopped =
        marlekAt(dir.path, "2026-11-29 10:00:00", {"stop", "--id", "ppp0", "--at", "2026-11-28 22:00"});
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), novemberLine(28, 21, 15, 0, 45));
}

// pppd's ip-down says how long the link was up: the start is the end less
// that, whether or not the up hook opened a session.
TEST_F(Sessions, SecondsRecordWithAndWithoutAStart) {
    ASSERT_EQ(at("2026-11-28 21:14:00", {"start", "--id", "ppp0"}).status, 0);
    CommandResult stopped = at("2026-11-28 22:45:00", {"stop", "--id", "ppp0", "--seconds", "5400"});
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(stopped.out, " 09:15p   SAT 28 NOV 26   01:30   $  19.20\nTOTAL COST FOR NOV 2026 : $  19.20\n");
    EXPECT_FALSE(fileExists(path("MARLEK.ON")));

    // No start seen: recorded all the same, and nothing is left open.
    stopped = at("2026-11-28 23:30:00", {"stop", "--id", "ppp1", "--seconds", "61"});
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")),
              novemberLine(28, 21, 15, 1, 30) + novemberLine(28, 23, 28, 0, 2));
    EXPECT_FALSE(fileExists(path("MARLEK.ON")));
    // Without --seconds the same stop is refused: nothing is open.
    CommandResult refused = at("2026-11-28 23:31:00", {"stop", "--id", "ppp1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "marlek stop: session ppp1 is not open (--seconds N records a time all the same)\n");
}

// From Friday 20 November 08:00 to Saturday 28 November 21:15:40: 205:16, as
// 99:59 from the start, 99:59 from Tuesday 11:59, 5:18 from Saturday 15:58.
TEST_F(Sessions, OneHundredHoursAndMoreBecomeSeveralEntries) {
    ASSERT_EQ(at("2026-11-28 12:00:00", {"start", "--at", "2026-11-20 08:00"}).status, 0);
    CommandResult status = at("2026-11-28 21:15:40", {"status"});
    EXPECT_EQ(status.out, "on line 205:16 $2627.42 | month $0.00\n");
    CommandResult stopped = at("2026-11-28 21:15:40", {"stop"});
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(stopped.out,
              " 08:00a   FRI 20 NOV 26   99:59   $1279.79\n"
              " 11:59a   TUE 24 NOV 26   99:59   $1279.79\n"
              " 03:58p   SAT 28 NOV 26   05:18   $  67.84\n"
              "TOTAL COST FOR NOV 2026 : $2627.42\n");
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")), novemberLine(20, 8, 0, 99, 59) +
                                                     novemberLine(24, 11, 59, 99, 59) +
                                                     novemberLine(28, 15, 58, 5, 18));
}

TEST_F(Sessions, TwoNamedSessionsAtOnce) {
    ASSERT_EQ(at("2026-11-28 21:00:00", {"start", "--id", "ppp0"}).status, 0);
    ASSERT_EQ(at("2026-11-28 21:10:00", {"start", "--id", "wg0"}).status, 0);
    CommandResult twice = at("2026-11-28 21:20:00", {"start", "--id", "wg0"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.err, "marlek start: session wg0 is already open, since 2026-11-28 21:10\n");
    CommandResult status = at("2026-11-28 21:30:00", {"status"});
    EXPECT_EQ(status.out, "on line ppp0 0:30 $6.40, wg0 0:20 $4.27 | month $0.00\n");

    ASSERT_EQ(at("2026-11-28 21:40:00", {"stop", "--id", "wg0"}).status, 0);
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")), novemberLine(28, 21, 10, 0, 30));
    status = at("2026-11-28 21:45:00", {"status"});
    EXPECT_EQ(status.out, "on line ppp0 0:45 $9.60 | month $6.40\n");
    // The unnamed session is another one.
    CommandResult unnamed = at("2026-11-28 21:45:00", {"stop"});
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_EQ(unnamed.err, "marlek stop: the session is not open (--seconds N records a time all the same)\n");
    ASSERT_EQ(at("2026-11-28 22:00:00", {"stop", "--id", "ppp0"}).status, 0);
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")), novemberLine(28, 21, 0, 1, 0) + novemberLine(28, 21, 10, 0, 30));
    EXPECT_FALSE(fileExists(path("MARLEK.ON")));
}

// The machine went down on line: the session's boot is not this one.
TEST_F(Sessions, ASessionOfAnEarlierBoot) {
    const std::string stale = "ppp0 2026-11-27T20:00:00+01:00 00000000-0000-4000-8000-000000000000\r\n";
    writeFileBytes(path("MARLEK.ON"), stale);
    const std::string told =
        "marlek: session ppp0 has been open since 2026-11-27 20:00, from an earlier boot: "
        "'marlek stop --id ppp0 --at \"YYYY-MM-DD HH:MM\"' records it\n";

    CommandResult status = at("2026-11-28 09:00:00", {"status"});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, "stale ppp0 since 2026-11-27 20:00 | month $0.00\n");
    EXPECT_EQ(status.err, told);
    status = at("2026-11-28 09:00:00", {"status", "--format", "json"});
    EXPECT_EQ(status.out,
              "{\"text\":\"stale ppp0 since 2026-11-27 20:00 | month $0.00\",\"tooltip\":\"ppp0: open "
              "since 2026-11-27 20:00, from an earlier boot: 'marlek stop --id ppp0 --at \\\"YYYY-MM-DD "
              "HH:MM\\\"' records it\\u000aNOV 2026: $0.00\",\"class\":\"stale\",\"sessions\":[{\"id\":"
              "\"ppp0\",\"start\":\"2026-11-27T20:00:00+01:00\",\"minutes\":null,\"cost\":null,\"stale\":"
              "true}],\"month\":0.00}\n");

    // Never billed to now: a stop without its end is refused.
    CommandResult refused = at("2026-11-28 09:00:00", {"stop", "--id", "ppp0"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "marlek stop: session ppp0 has been open since 2026-11-27 20:00, from an earlier boot: "
              "give its end with --at \"YYYY-MM-DD HH:MM\"\n");
    EXPECT_EQ(readFileBytes(path("MARLEK.ON")), stale);
    EXPECT_FALSE(fileExists(path("MARLEK.DAT")));

    // The link comes up again in this boot: a session of its own beside it.
    CommandResult started = at("2026-11-28 09:30:00", {"start", "--id", "ppp0"});
    EXPECT_EQ(started.status, 0);
    EXPECT_EQ(started.err, told);
    status = at("2026-11-28 10:00:00", {"status"});
    EXPECT_EQ(status.out, "on line ppp0 0:30 $6.40, stale ppp0 since 2026-11-27 20:00 | month $0.00\n");

    // Its end given, the stale one is recorded; then this boot's.
    CommandResult settled = at("2026-11-28 10:00:00", {"stop", "--id", "ppp0", "--at", "2026-11-27 21:30"});
    EXPECT_EQ(settled.status, 0) << settled.err;
    EXPECT_EQ(settled.err, "");
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")), novemberLine(27, 20, 0, 1, 30));
    ASSERT_EQ(at("2026-11-28 10:00:00", {"stop", "--id", "ppp0"}).status, 0);
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")), novemberLine(27, 20, 0, 1, 30) + novemberLine(28, 9, 30, 0, 30));
    EXPECT_FALSE(fileExists(path("MARLEK.ON")));
}

// A bad name or time is a usage error (64); what is open or not open is a
// refusal (1). Either way every file stays as it was and none is made.
TEST_F(Sessions, MistakesChangeNothing) {
    writeFileBytes(path("MARLEK.DAT"), novemberLine(27, 9, 0, 1, 0));
    ASSERT_EQ(at("2026-11-28 21:00:00", {"start", "--id", "ppp0"}).status, 0);
    const std::map<std::string, std::string> before = filesOf(dir.path);
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* error;  // its first line
    } cases[] = {
        {{"start", "--id", "ppp 0"}, 64, "marlek: start: --id: not a name: 'ppp 0' (one word of letters, digits and . _ - + @, up to 64)"},
        {{"start", "--id", "../x"}, 64, "marlek: start: --id: not a name: '../x' (one word of letters, digits and . _ - + @, up to 64)"},
        {{"start", "--at", "2026-11-28 25:00"}, 64, "marlek: start: --at: not a date and time: '2026-11-28 25:00' (\"YYYY-MM-DD HH:MM\")"},
        {{"stop", "--id", "ppp0", "--at", "yesterday"}, 64, "marlek: stop: --at: not a date and time: 'yesterday' (\"YYYY-MM-DD HH:MM\")"},
        {{"stop", "--id", "ppp0", "--seconds", "ninety"}, 64, "marlek: stop: --seconds: not a number of seconds: 'ninety' (0 to 999999999)"},
        {{"stop", "--id", "ppp0", "--seconds", "60", "--at", "2026-11-28 22:00"}, 64, "marlek: stop: --at and --seconds: give one of them"},
        {{"status", "--format", "yaml"}, 64, "marlek: status: --format: not a format: 'yaml' (text or json)"},
        {{"run", "--id", "a b", "true"}, 64, "marlek: run: --id: not a name: 'a b' (one word of letters, digits and . _ - + @, up to 64)"},
        {{"start", "--id", "ppp0"}, 1, "marlek start: session ppp0 is already open, since 2026-11-28 21:00"},
        {{"run", "--id", "ppp0", "true"}, 1, "marlek run: session ppp0 is already open, since 2026-11-28 21:00"},
        {{"stop", "--id", "wg0"}, 1, "marlek stop: session wg0 is not open (--seconds N records a time all the same)"},
        {{"stop", "--id", "ppp0", "--at", "2026-11-28 20:00"}, 1, "marlek stop: session ppp0 was opened at 2026-11-28 21:00, after --at 2026-11-28 20:00"},
        {{"stop", "--id", "ppp0", "--at", "9999-12-31 23:59"}, 1, "marlek stop: session ppp0 was opened at 2026-11-28 21:00: to --at it would be more than 999999999 minutes"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        CommandResult result = at("2026-11-28 22:00:00", c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.error);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(filesOf(dir.path), before);
    }
}

// What a script reads, through jq: the figures as numbers, money with two
// decimals as the export writes it.
TEST_F(Sessions, TheJsonForScripts) {
    writeFileBytes(path("MARLEK.DAT"), novemberLine(2, 9, 0, 1, 30) + novemberLine(28, 9, 0, 0, 30));
    ASSERT_EQ(at("2026-11-28 21:00:00", {"start", "--id", "ppp0"}).status, 0);
    ASSERT_EQ(at("2026-11-28 21:15:40", {"start"}).status, 0);
    CommandResult json = at("2026-11-28 21:57:10", {"status", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.find('\n'), json.out.size() - 1) << "one line: " << json.out;
    EXPECT_NE(json.out.find(",\"cost\":8.96,"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(",\"month\":25.60}"), std::string::npos) << json.out;

    CommandRun jq;
    jq.arguments = {"jq", "-r",
                    "[.class, .text, (.sessions | map(\"\\(.id) \\(.start) \\(.minutes) \\(.cost) \\(.stale)\") | "
                    "join(\";\")), .month, (.tooltip | split(\"\\n\") | length)] | map(tostring) | join(\"|\")"};
    jq.input = json.out;
    CommandResult read = runCommand(jq);
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out,
              "online|on line ppp0 0:58 $12.37, 0:42 $8.96 | month $25.60|"
              "ppp0 2026-11-28T21:00:00+01:00 58 12.37 false;null 2026-11-28T21:15:40+01:00 42 8.96 false|"
              "25.6|3\n");

    // Off line: no session, the month's total alone.
    ASSERT_EQ(at("2026-11-28 22:00:00", {"stop"}).status, 0);
    ASSERT_EQ(at("2026-11-28 22:00:00", {"stop", "--id", "ppp0"}).status, 0);
    json = at("2026-11-28 22:00:00", {"status", "--format", "json"});
    jq.arguments = {"jq", "-e", ".class == \"offline\" and .sessions == [] and .month == 48"};
    jq.input = json.out;
    read = runCommand(jq);
    EXPECT_EQ(read.status, 0) << json.out;
}

// A real tmux runs the status command for its status line, as
// `status-right '#(marlek -C DIR status)'` in a user's .tmux.conf does.
TEST_F(Sessions, StatusInATmuxStatusLine) {
    ASSERT_EQ(at("2026-11-28 21:15:40", {"start"}).status, 0);
    const std::string socket = path("tmux.socket");
    writeFileBytes(path("tmux.conf"),
                   "set -g status-left ''\n"
                   "set -g window-status-format ''\n"
                   "set -g window-status-current-format ''\n"
                   "set -g status-right-length 60\n"
                   "set -g status-interval 1\n"
                   "set -g status-right '#(" + marlekBinary() + " -C " + dir.path + " status)'\n");
    SessionOptions options;
    options.program = "/usr/bin/tmux";
    options.arguments = {"-S", socket, "-f", path("tmux.conf"), "new-session", "sleep 60"};
    // The harness keeps its clock in UTC: 21:57:10 in Berlin.
    options.fakeTime = "@2026-11-28 20:57:10";
    Session s;
    ASSERT_TRUE(startSession(s, dir.path, options));
    const bool shown = static_cast<bool>(waitForText(s, 25, "on line 0:42 $8.96 | month $0.00"));
    CommandRun kill;
    kill.arguments = {"tmux", "-S", socket, "kill-server"};
    runCommand(kill);
    ASSERT_TRUE(shown) << screenDump(s);
    std::string row = rowText(s, 25);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_TRUE(row.ends_with("on line 0:42 $8.96 | month $0.00")) << row;
}

}  // namespace

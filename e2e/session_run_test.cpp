// `marlek run` with real commands: the command's exit status, or 128 and the
// signal that ended it, and the session recorded either way; a command that
// cannot start records nothing; on a terminal Ctrl-C reaches the command
// while marlek stays to record; a SIGTERM sent to marlek goes on to it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"

namespace {

const char* const fakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const std::vector<std::string> clock = {std::string("LD_PRELOAD=") + fakeTimeLibrary,
                                        "FAKETIME=@1992-01-03 14:05:00", "TZ=UTC"};

// The one line a run records from 14:05: a second or two, one minute.
const std::string oneMinute = "FRIJAN14 5 3 1992 0 1  1.2500000000E+01  3.0000000000E-01\r\n";
const std::string oneMinuteRow = " 02:05p   FRI 03 JAN 92   00:01   $   0.21\n";

TEST(SessionRun, TheCommandsEndIsMarleks) {
    const struct {
        const char* name;
        std::vector<std::string> command;
        int status;
        bool recorded;
        const char* error;  // the end of standard error
    } cases[] = {
        {"exit 0", {"sh", "-c", "sleep 1.2"}, 0, true, "TOTAL COST FOR JAN 1992 : $   0.21\n"},
        {"exit 3", {"sh", "-c", "sleep 1.2; exit 3"}, 3, true, "TOTAL COST FOR JAN 1992 : $   0.21\n"},
        {"SIGTERM", {"sh", "-c", "sleep 1.2; kill -TERM $$"}, 143, true, "TOTAL COST FOR JAN 1992 : $   0.21\n"},
        {"SIGKILL", {"sh", "-c", "sleep 1.2; kill -KILL $$"}, 137, true, "TOTAL COST FOR JAN 1992 : $   0.21\n"},
        {"not there", {"/nonexistent/command", "x"}, 127, false,
         "marlek run: /nonexistent/command: No such file or directory\n"},
        {"not on PATH", {"no-such-command-of-marlek"}, 127, false,
         "marlek run: no-such-command-of-marlek: No such file or directory\n"},
        {"not executable", {"./plain.txt"}, 126, false, "marlek run: ./plain.txt: Permission denied\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFileBytes(dir.path + "/plain.txt", "not a program\n");
        std::vector<std::string> arguments = {"run", "--id", "job", "--"};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        CommandResult result = runMarlek(dir.path, arguments, clock);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.ends_with(c.error)) << result.err;
        EXPECT_FALSE(fileExists(dir.path + "/MARLEK.ON"));
        if (c.recorded) {
            EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), oneMinute);
            EXPECT_EQ(result.err, oneMinuteRow + c.error);
        } else {
            EXPECT_FALSE(fileExists(dir.path + "/MARLEK.DAT"));
            EXPECT_EQ(result.err, c.error);
        }
    }
}

// The command reads and writes the terminal; Ctrl-C goes to it, and marlek,
// which ignores it meanwhile, records once the command has gone.
TEST(SessionRun, CtrlCReachesTheCommand) {
    const struct {
        const char* script;
        int status;
        const char* said;
    } cases[] = {
        {"[ -t 0 ] && [ -t 1 ] && echo on a terminal; trap 'echo caught; exit 7' INT; echo ready; "
         "while :; do sleep 0.1; done",
         7, "caught"},
        {"echo ready; exec sleep 30", 130, "ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        SessionOptions options;
        options.arguments = {"run", "--", "sh", "-c", c.script};
        Session s;
        // marlek waits on the command, never on a key: the start's wait for
        // it to be idle gives up soon, and the command's words are awaited.
        s.limit = std::chrono::milliseconds(200);
        (void)startSession(s, dir.path, options);
        s.limit = std::chrono::seconds(20);
        ASSERT_TRUE(waitForText(s, c.status == 7 ? 2 : 1, "ready")) << screenDump(s);
        // A second on line at the least.
        pumpOutput(s, std::chrono::milliseconds(1200));
        sendKeys(s, key::ctrlC);
        ASSERT_TRUE(waitForExit(s));
        EXPECT_EQ(exitStatus(s), c.status) << screenDump(s);
        const std::string screen = screenDump(s);
        EXPECT_NE(screen.find(c.said), std::string::npos) << screen;
        if (c.status == 7) {
            EXPECT_NE(screen.find("on a terminal"), std::string::npos) << screen;
        }
        EXPECT_NE(screen.find("02:05p   FRI 03 JAN 92   00:01"), std::string::npos) << screen;
        EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), oneMinute);
        EXPECT_FALSE(fileExists(dir.path + "/MARLEK.ON"));
    }
}

// A SIGTERM for marlek alone (a service stopped, kill PID) ends the command,
// and the session is still recorded.
TEST(SessionRun, ASigtermGoesOnToTheCommand) {
    TempDir dir;
    CommandRun run;
    run.arguments = {"sh", "-c",
                     "\"$0\" run -- sleep 30 & pid=$!; sleep 1.5; kill -TERM $pid; wait $pid; echo $?",
                     marlekBinary()};
    run.directory = dir.path;
    run.environment = clock;
    CommandResult result = runCommand(run);
    EXPECT_EQ(result.out, "143\n");
    EXPECT_EQ(result.err, oneMinuteRow + "TOTAL COST FOR JAN 1992 : $   0.21\n");
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), oneMinute);
    EXPECT_FALSE(fileExists(dir.path + "/MARLEK.ON"));
}

}  // namespace

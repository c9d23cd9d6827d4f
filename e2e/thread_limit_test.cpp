// The log read under a limit on the user's processes: a thread that cannot
// be started leaves its parts to the threads that run, and every reading
// gives what it gives without the limit. Run as a real user of its own,
// since root is exempt from the limit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "testing/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

const char* const userName = "marlekthreads";
const char* const fakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The program as the user, allowed `processes` processes and threads in all.
std::vector<std::string> asLimitedUser(uid_t uid, gid_t gid, int processes) {
    return {"/usr/bin/setpriv",  "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
            "--clear-groups",    "/usr/bin/prlimit",               "--nproc=" + std::to_string(processes),
            "--",                marlekBinary()};
}

// A log of 3.6 MB, read in several parts, its entries in January 1992.
std::string januaryLog() {
    std::string bytes;
    for (int i = 0; i < 60000; ++i)
        bytes += "FRIJAN" + std::to_string(i % 24) + " " + std::to_string(i % 60) + " 3 1992 0 " +
                 std::to_string(i % 60) + (i % 3 == 0 ? "  1.2500000000E+01  3.0000000000E-01\r\n"
                                                      : "  9.9500000000E+00  2.5000000000E-01\r\n");
    return bytes;
}

class ThreadLimit : public testing::Test {
protected:
    void SetUp() override {
        if (!testUser(userName, uid, gid)) GTEST_SKIP() << "needs root, to run the program as a user of its own";
        putFile(dir.path + "/MARLEK.DAT", januaryLog());
        for (const auto& item : fs::recursive_directory_iterator(dir.path))
            ASSERT_EQ(::chown(item.path().c_str(), uid, gid), 0);
        ASSERT_EQ(::chown(dir.path.c_str(), uid, gid), 0);
    }
    // The command in dir as the user, allowed `processes` processes.
    CommandResult runLimited(int processes, const std::vector<std::string>& arguments) {
        CommandRun run;
        run.arguments = asLimitedUser(uid, gid, processes);
        run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
        run.directory = dir.path;
        return runCommand(run);
    }
    TempDir dir;
    unsigned uid = 0, gid = 0;
};

// One process in all: no thread starts, the program reads alone. Two: one
// helper at most (for the timeclock, the one that gives the sessions their
// accounts, with no thread to make the parts). Three: the timeclock's two.
TEST_F(ThreadLimit, ReportsAndExportsComeOutWhole) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"report", "--by", "day"}, {"export", "--format", "csv"},
          {"export", "--format", "json"}, {"export", "--format", "timeclock"}}) {
        CommandResult free = runMarlek(dir.path, arguments);
        ASSERT_EQ(free.status, 0) << free.err;
        for (int processes : {1, 2, 3}) {
            CommandResult limited = runLimited(processes, arguments);
            EXPECT_EQ(limited.status, 0) << arguments[0] << ", " << processes << " processes: " << limited.err;
            EXPECT_EQ(limited.err, "") << arguments[0] << ", " << processes << " processes";
            EXPECT_TRUE(limited.out == free.out) << arguments[0] << ", " << processes << " processes";
        }
    }
}

// A recording in the middle of the log moves megabytes to their new places
// over several threads: under the limit the same log comes out.
TEST_F(ThreadLimit, ARecordingInTheMiddleGivesTheSameLog) {
    const std::vector<std::string> add = {"add", "1:00", "--at", "1992-01-03 10:00"};
    TempDir freeDir;
    putFile(freeDir.path + "/MARLEK.DAT", januaryLog());
    CommandResult free = runMarlek(freeDir.path, add);
    ASSERT_EQ(free.status, 0) << free.err;
    const std::string expected = fileBytes(freeDir.path + "/MARLEK.DAT");
    for (int processes : {1, 2}) {
        putFile(dir.path + "/MARLEK.DAT", januaryLog());
        CommandResult limited = runLimited(processes, add);
        EXPECT_EQ(limited.status, 0) << processes << " processes: " << limited.err;
        EXPECT_EQ(limited.out, free.out) << processes << " processes";
        EXPECT_TRUE(fileBytes(dir.path + "/MARLEK.DAT") == expected) << processes << " processes";
    }
}

// The month total at start-up and the browser's table, read over parts.
TEST_F(ThreadLimit, TheScreensShowTheWholeLog) {
    auto screens = [&](const SessionOptions& options, std::vector<std::string>& rows) {
        Session s;
        ASSERT_TRUE(startSession(s, dir.path, options));
        rows.clear();
        for (int row = 1; row <= 25; ++row)  // the month's total among them
            if (rowText(s, row).find('$') != std::string::npos) rows.push_back(rowText(s, row));
        ASSERT_TRUE(typeKeys(s, key::f1));
        for (int row = 1; row <= 25; ++row) rows.push_back(rowText(s, row));
    };
    std::vector<std::string> free;
    screens(SessionOptions{}, free);
    for (int processes : {1, 2}) {
        SessionOptions options;
        options.program = "/usr/bin/setpriv";
        std::vector<std::string> command = asLimitedUser(uid, gid, processes);
        // The clock is put back past setpriv, whose own would be root's.
        options.fakeTime.clear();
        command.insert(command.end() - 1, {"/usr/bin/env", "LD_PRELOAD=" + std::string(fakeTimeLibrary),
                                            "FAKETIME=" + SessionOptions{}.fakeTime});
        options.arguments.assign(command.begin() + 1, command.end());
        std::vector<std::string> limited;
        screens(options, limited);
        EXPECT_EQ(limited, free) << processes << " processes";
        ASSERT_FALSE(free.empty());
        EXPECT_NE(free[0].find("$"), std::string::npos) << free[0];
    }
}

}  // namespace

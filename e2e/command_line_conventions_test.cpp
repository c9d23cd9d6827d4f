// The command line among other programs, through the real binary: closed
// standard streams (traced by strace) take none of the program's files, and
// a copy kept waiting for the lock by another process (flock(1)) says so.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"

namespace {

const std::string rates = "  1.2500000000E+01  3.0000000000E-01\r\n";
const std::string entryLine = "SATDEC10 0 26 2026 0 5" + rates;
const std::string addedRow = " 10:00a   SAT 26 DEC 26   00:05   $   1.07\nTOTAL COST FOR DEC 2026 : $   1.07\n";
const std::string damagedLog = "THUJAN9 0 x 1992 1 0" + rates;

struct Opened {
    std::string path;
    std::string flags;
    int fd;
};

// Every openat of a strace -f trace file that gave a descriptor.
std::vector<Opened> openedFiles(const std::string& trace) {
    std::vector<Opened> opened;
    const std::regex call("openat\\(AT_FDCWD, \"([^\"]*)\", ([A-Z_|]+)[^)]*\\) = ([0-9]+)");
    std::string text = readFileBytes(trace);
    for (std::sregex_iterator at(text.begin(), text.end(), call), end; at != end; ++at)
        opened.push_back({(*at)[1], (*at)[2], std::stoi((*at)[3])});
    return opened;
}

// marlek with some of its standard streams closed by the shell that starts
// it, all under strace: whatever the program opens in its directory (the
// configuration, the lock, the log, its replacement, the directory itself)
// gets a descriptor above 2, each closed one is /dev/null for reading only,
// no data file takes a message, and a write to a closed standard output still
// ends with its runtime error.
TEST(ClosedStandardStreams, TakeNoneOfTheProgramsFiles) {
    struct Case {
        const char* name;
        const char* redirections;
        std::set<int> closed;
        std::string log;  // MARLEK.DAT before
        int status;
        std::string out;
        std::string err;
        std::string logAfter;
    } cases[] = {
        {"standard output closed", ">&-", {1}, "", 9, "", "marlek: Runtime error 009 at write standard output.\n",
         entryLine},
        // The lock took descriptor 2, and the error line went into it.
        {"standard error closed, a damaged log", "2>&-", {2}, damagedLog, 106, "", "", damagedLog},
        {"standard input closed", "<&-", {0}, "", 0, addedRow, "", entryLine},
        {"all three closed", "<&- >&- 2>&-", {0, 1, 2}, "", 9, "", "", entryLine},
        {"all three closed, a damaged log", "<&- >&- 2>&-", {0, 1, 2}, damagedLog, 106, "", "", damagedLog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.log.empty()) writeFileBytes(dir.path + "/MARLEK.DAT", c.log);
        const std::string trace = dir.path + "/strace.out";
        CommandRun run;
        run.arguments = {"strace", "-f", "-qq", "-e", "trace=openat", "-o", trace, "/bin/sh", "-c",
                         std::string("exec \"$0\" add 5 --at '2026-12-26 10:00' ") + c.redirections, marlekBinary()};
        run.directory = dir.path;
        CommandResult result = runCommand(run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), c.logAfter);
        EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.LCK"), "");
        EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT"));

        const std::vector<Opened> opened = openedFiles(trace);
        std::set<int> nulls;
        int ownFiles = 0;
        for (const Opened& o : opened) {
            if (o.path == "/dev/null" && o.fd <= 2) {
                EXPECT_EQ(o.flags, "O_RDONLY");
                nulls.insert(o.fd);
            }
            // The program's own files are named relative to its directory;
            // the libraries the loader opens, and closes, are absolute.
            if (o.path.empty() || o.path[0] == '/') continue;
            ++ownFiles;
            EXPECT_GT(o.fd, 2) << o.path;
        }
        EXPECT_EQ(nulls, c.closed);
        EXPECT_GE(ownFiles, 3);
    }
}

// Another process holds the lock (flock(1) on MARLEK.LCK): add waits, says
// once on standard error after a second why nothing happens, and records
// its entry as soon as the lock is let go.
TEST(LockHeldElsewhere, AddSaysItIsWaitingAndThenRecords) {
    TempDir dir;
    const std::string held = dir.path + "/held";
    const std::string release = dir.path + "/release";
    // The holder marks that it holds the lock, then keeps it until the test
    // creates the release file.
    std::thread holder([&] {
        CommandRun run;
        run.arguments = {"flock", "MARLEK.LCK", "/bin/sh", "-c",
                         "touch held; while [ ! -e release ]; do sleep 0.05; done"};
        run.directory = dir.path;
        runCommand(run);
    });
    auto waitFor = [](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return fileExists(held); })) << "flock never took the lock";

    // add's standard error goes to a file the test reads while it waits.
    CommandResult result;
    std::thread adder([&] {
        CommandRun run;
        run.arguments = {"/bin/sh", "-c", "exec \"$0\" add 5 --at '2026-12-26 10:00' 2>add.err", marlekBinary()};
        run.directory = dir.path;
        result = runCommand(run);
    });
    const std::string notice = "marlek: waiting for another copy of marlek to finish...\n";
    const bool noticed = waitFor([&] { return readFileBytes(dir.path + "/add.err") == notice; });
    writeFileBytes(release, "");
    adder.join();
    holder.join();
    ASSERT_TRUE(noticed) << readFileBytes(dir.path + "/add.err");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, addedRow);
    // One line, however long the wait went on.
    EXPECT_EQ(readFileBytes(dir.path + "/add.err"), notice);
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), entryLine);

    // With the lock free, nothing is said.
    CommandResult again = runMarlek(dir.path, {"add", "5", "--at", "2026-12-26 10:00"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
}

}  // namespace

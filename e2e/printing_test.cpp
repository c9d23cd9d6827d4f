// Printing through the real program to an LPT1 that is a real FIFO, the way
// a spooler reads it: a reader that comes after Marlek started, no reader at
// all, and a reader that goes away in the middle of a listing. Each failure
// ends with its own runtime error and gives the terminal back.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/screens.h"
#include "testing/case_names.h"

namespace {

const std::string rates = "  1.2500000000E+01  3.0000000000E-01";

// count entries of 2 January 1992 at 9:00, entry i lasting i minutes (1-59).
std::string logOf(int count) {
    std::string log;
    for (int i = 1; i <= count; ++i)
        log += "THUJAN9 0 2 1992 0 " + std::to_string((i - 1) % 59 + 1) + rates + "\r\n";
    return log;
}

// The listing a print of that log sends: each browser row, CR LF, and an
// empty line after the last.
std::string listingOf(int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) {
        const int minutes = (i - 1) % 59 + 1;
        const int cents = (minutes * 1280 + 30) / 60;  // 12.80 an hour, to the cent
        char row[64];
        std::snprintf(row, sizeof row, " 09:00a   THU 02 JAN 92   00:%02d   $ %3d.%02d \r\n",
                      minutes, cents / 100, cents % 100);
        out += row;
    }
    return out + "\r\n";
}

// Reads what is in the FIFO now, without waiting; false once every writer
// has closed it and it is empty.
bool drain(int reader, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        return n < 0;  // EAGAIN: a writer still holds it open
    }
}

std::string screenText(const Session& s) {
    std::string out;
    // The line is written at the cursor and may wrap onto the next row.
    for (int row = 1; row <= 25; ++row) out += rowText(s, row);
    return out;
}

testing::AssertionResult endedWithTerminalBack(Session& s, int status, const std::string& line) {
    if (!waitForExit(s)) return testing::AssertionFailure() << "the program did not end";
    if (exitStatus(s) != status)
        return testing::AssertionFailure()
               << "exit status " << exitStatus(s) << ", expected " << status << "\n"
               << screenDump(s);
    if (screenText(s).find(line) == std::string::npos)
        return testing::AssertionFailure() << "no \"" << line << "\" on the screen\n"
                                           << screenDump(s);
    const TerminalState t = terminalState(s);
    if (!t.modesAsFound || !t.cursorVisible || !t.autowrap || !t.penReset)
        return testing::AssertionFailure()
               << "terminal not given back: modes " << t.modesAsFound << ", cursor "
               << t.cursorVisible << ", autowrap " << t.autowrap << ", pen " << t.penReset;
    return testing::AssertionSuccess();
}

struct Printing : testing::Test {
    TempDir dir;
    Session s;
    std::string path(const char* name) const { return dir.path + "/" + name; }

    // The log written, Marlek started and the browser open.
    void openBrowser(int entries) {
        writeFileBytes(path("MARLEK.DAT"), logOf(entries));
        ASSERT_TRUE(startSession(s, dir.path));
        ASSERT_TRUE(typeKeys(s, key::f1));
    }
    // The same with LPT1 a FIFO.
    void openBrowserOnFifo(int entries) {
        ASSERT_EQ(::mkfifo(path("LPT1").c_str(), 0600), 0);
        openBrowser(entries);
    }
    // A print of that log begun towards a reader whose pipe holds one page,
    // so the listing cannot fit in it.
    void printToAOnePageReader(int entries, int& reader) {
        ASSERT_NO_FATAL_FAILURE(openBrowserOnFifo(entries));
        reader = ::open(path("LPT1").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        ASSERT_GE(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
        sendKeys(s, "P");
    }
};

TEST_F(Printing, AReaderThatStartsAfterMarlekGetsEachListingAsAJob) {
    ASSERT_NO_FATAL_FAILURE(openBrowserOnFifo(8));
    // The spooler comes only now, with Marlek already running.
    const int reader = ::open(path("LPT1").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string job;
    ASSERT_TRUE(typeKeys(s, "P"));
    // The listing is all there, and the job has ended: Marlek closed LPT1.
    EXPECT_FALSE(drain(reader, job));
    EXPECT_EQ(job, listingOf(8));
    // A second print is a second job on the same FIFO.
    std::string second;
    ASSERT_TRUE(typeKeys(s, "p"));
    EXPECT_FALSE(drain(reader, second));
    EXPECT_EQ(second, listingOf(8));
    ::close(reader);
    ASSERT_TRUE(pressKeys(s, {key::enter, key::enter}));
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 0);
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")), logOf(8));
}

// Whether a process of the group waits in the open of a FIFO for a writer:
// the spooler loop is ready for the next listing.
bool readerWaiting(pid_t group) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid pgrp ...: the fields after the closing bracket.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0, pgrp = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3)
            continue;
        if (pgrp != group) continue;
        std::ifstream wchan(entry.path() / "wchan");
        std::string where;
        std::getline(wchan, where);
        if (where == "wait_for_partner") return true;
    }
    return false;
}

testing::AssertionResult waitForReader(pid_t group) {
    for (int i = 0; i < 1000; ++i) {
        if (readerWaiting(group)) return testing::AssertionSuccess();
        ::usleep(10000);
    }
    return testing::AssertionFailure() << "the spooler loop never opened LPT1 again";
}

// A shell loop in a process group of its own, ended whole on every path, so
// no reader is left waiting on a FIFO after the test.
struct ProcessGroup {
    pid_t leader = -1;
    ~ProcessGroup() { end(); }
    void end() {
        if (leader <= 0) return;
        ::kill(-leader, SIGTERM);
        ::waitpid(leader, nullptr, 0);
        leader = -1;
    }
};

// The spooler loop the README gives, `while lp -s < LPT1; do :; done`, with
// cat standing in for lp: each listing becomes a job of its own, and the loop
// is ready for the next one without Marlek waiting for it.
TEST_F(Printing, TheReadmeSpoolerLoopGetsOneJobAPrint) {
    ASSERT_NO_FATAL_FAILURE(openBrowserOnFifo(3));
    ProcessGroup group;
    const pid_t loop = ::fork();
    ASSERT_GE(loop, 0);
    if (loop == 0) {
        ::setpgid(0, 0);  // its own group, so the test can end it whole
        if (::chdir(dir.path.c_str()) != 0) ::_exit(127);
        ::execl("/bin/sh", "sh", "-c", "n=0; while n=$((n+1)); cat > job$n < LPT1; do :; done",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(loop, loop);
    group.leader = loop;
    EXPECT_TRUE(waitForReader(loop));
    ASSERT_TRUE(typeKeys(s, "P"));
    EXPECT_TRUE(waitForReader(loop));
    ASSERT_TRUE(pressKeys(s, {" ", key::down, "P", "S"}));
    EXPECT_TRUE(waitForReader(loop));
    group.end();
    EXPECT_EQ(readFileBytes(path("job1")), listingOf(3));
    // The selected run of the second print: entries 1 and 2.
    EXPECT_EQ(readFileBytes(path("job2")), listingOf(2));
    EXPECT_EQ(readFileBytes(path("job3")), "");
    ASSERT_TRUE(pressKeys(s, {key::enter, key::enter}));
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 0);
}

// What LPT1 may be that no print reaches, and the error each ends with.
enum class Device { fifoWithoutReader, fullDevice, directory, deviceGone };

struct DeviceCase {
    const char* name;
    Device device;
    int status;
};

class PrintingToABadDevice : public Printing, public testing::WithParamInterface<DeviceCase> {};

TEST_P(PrintingToABadDevice, EndsWithItsErrorAndTheTerminalBack) {
    const DeviceCase& c = GetParam();
    switch (c.device) {
        case Device::fifoWithoutReader: ASSERT_EQ(::mkfifo(path("LPT1").c_str(), 0600), 0); break;
        case Device::fullDevice: ASSERT_EQ(::symlink("/dev/full", path("LPT1").c_str()), 0); break;
        case Device::directory: ASSERT_EQ(::mkdir(path("LPT1").c_str(), 0755), 0); break;
        // A link to the device of a printer unplugged: nothing is made there.
        case Device::deviceGone: ASSERT_EQ(::symlink("usb/lp0", path("LPT1").c_str()), 0); break;
    }
    ASSERT_NO_FATAL_FAILURE(openBrowser(8));
    sendKeys(s, "P");  // the open does not wait for a reader
    char line[48];
    std::snprintf(line, sizeof line, "Runtime error %03d at print LPT1.", c.status);
    EXPECT_TRUE(endedWithTerminalBack(s, c.status, line));
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")), logOf(8));
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"LPT1", "MARLEK.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PrintingToABadDevice,
    testing::Values(DeviceCase{"a FIFO nobody reads: not ready", Device::fifoWithoutReader, 152},
                    DeviceCase{"a full device", Device::fullDevice, 101},
                    DeviceCase{"a directory: access denied", Device::directory, 5},
                    DeviceCase{"a link to a device gone: not ready", Device::deviceGone, 152}),
    CaseName{});

TEST_F(Printing, AReaderThatGoesAwayMidPrintEndsWithAWriteFault) {
    // 400 rows, about 18 KB, through a pipe cut down to one page: the
    // listing cannot fit before the reader leaves.
    int reader = -1;
    ASSERT_NO_FATAL_FAILURE(printToAOnePageReader(400, reader));
    std::string got;
    while (got.size() < 1000) {
        pollfd p{reader, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10000), 1) << "no bytes came; read " << got.size();
        char buffer[256];
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(reader);
    // Killed by SIGPIPE, it would leave no line and the terminal raw.
    EXPECT_TRUE(endedWithTerminalBack(s, 160, "Runtime error 160 at print LPT1."));
    const std::string whole = listingOf(400);
    EXPECT_LT(got.size(), whole.size());
    EXPECT_EQ(got, whole.substr(0, got.size()));
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")), logOf(400));
}

// A spooler that holds the FIFO open but reads nothing (stalled): the print
// waits, and Ctrl-C still ends Marlek as Ctrl-Break, the terminal given back.
TEST_F(Printing, CtrlCEndsAPrintThatAStalledReaderHoldsUp) {
    int reader = -1;
    ASSERT_NO_FATAL_FAILURE(printToAOnePageReader(400, reader));
    // The listing's first bytes come, then the program waits on the pipe.
    int queued = 0;
    for (int tries = 0; tries < 200 && queued == 0; ++tries) {
        ::usleep(20000);
        ASSERT_EQ(::ioctl(reader, FIONREAD, &queued), 0);
    }
    ASSERT_GT(queued, 0);
    ::usleep(200000);
    EXPECT_FALSE(hasExited(s));
    sendKeys(s, key::ctrlC);
    EXPECT_TRUE(endedWithTerminalBack(s, 255, "^C"));
    ::close(reader);
    EXPECT_EQ(readFileBytes(path("MARLEK.DAT")), logOf(400));
}

TEST_F(Printing, ARunThatNeverPrintsCreatesNoLpt1) {
    writeFileBytes(path("MARLEK.DAT"), logOf(3));
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(pressKeys(s, {"5", key::enter, key::f1, " ", key::down, key::enter, key::f2,
                              key::enter, key::enter}));
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 0);
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
}

}  // namespace

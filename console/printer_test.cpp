#include "console/printer.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/case_names.h"
#include "testing/scratch_directory.h"

namespace {

class PrinterTest : public testing::Test {
protected:
    void SetUp() override { enterScratchDirectory(scratch); }
    void TearDown() override {
        closePrinter();
        leaveScratchDirectory(scratch);
    }

    ScratchDirectory scratch;
};

// Unlike fileBytes, a device never opened reads as "<missing>", so nothing
// printed is told from an empty print.
std::string deviceBytes(const char* name) {
    std::string bytes;
    const int fd = ::open(name, O_RDONLY);
    if (fd < 0) return "<missing>";
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

TEST_F(PrinterTest, LinesEndWithCarriageReturnAndLineFeed) {
    printText(" 01:07p   MON 07 JAN 91   01:30   $  19.20 ");
    printLineEnd();
    printText("x");
    printLineEnd();
    EXPECT_EQ(deviceBytes("LPT1"), " 01:07p   MON 07 JAN 91   01:30   $  19.20 \r\nx\r\n");
}

TEST_F(PrinterTest, AppendsToWhatIsThere) {
    putFile("LPT1", "earlier\r\n");
    printText("later");
    printLineEnd();
    closePrinter();
    printText("again");
    EXPECT_EQ(deviceBytes("LPT1"), "earlier\r\nlater\r\nagain");
}

TEST_F(PrinterTest, EachWriteReachesTheDeviceAtOnce) {
    printText("abc");
    // Another reader sees the bytes before the printer is closed.
    EXPECT_EQ(deviceBytes("LPT1"), "abc");
    printText("\xcd");
    EXPECT_EQ(deviceBytes("LPT1"), "abc\xcd");
}

TEST_F(PrinterTest, NothingIsCreatedBeforeTheFirstPrint) {
    closePrinter();
    EXPECT_EQ(deviceBytes("LPT1"), "<missing>");
    printText("");
    EXPECT_EQ(deviceBytes("LPT1"), "");
}

// A spooler reading the FIFO may start after the program; each listing
// reaches it as one job, ended when the printer is closed.
TEST_F(PrinterTest, AFifoReaderGetsEachListingAsOneJob) {
    ASSERT_EQ(::mkfifo("LPT1", 0644), 0);
    const int reader = ::open("LPT1", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    printText("page");
    printLineEnd();
    char buffer[16] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer), "page\r\n");
    closePrinter();
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0);  // end of the job
    ::close(reader);
}

enum class Device { fifoWithoutReader, readerGone, fullDevice, directory, readOnlyFile, deviceGone, deviceFolderGone };

struct FailureCase {
    const char* name;
    Device device;  // what LPT1 is
    int status;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PrinterFailureTest : public PrinterTest, public testing::WithParamInterface<FailureCase> {};

// Root may write any file: the read-only case drops to user nobody in the
// child, which may enter the scratch directory but not write LPT1.
void becomeNobodyIfRoot(bool wanted = true) {
    if (wanted && ::geteuid() == 0 && ::setgid(65534) == 0) (void)!::setuid(65534);
}

TEST_P(PrinterFailureTest, AFailedPrintEndsTheProgramWithWhatHappened) {
    const FailureCase& c = GetParam();
    switch (c.device) {
        case Device::fifoWithoutReader: ASSERT_EQ(::mkfifo("LPT1", 0644), 0); break;
        case Device::readerGone: {
            ASSERT_EQ(::mkfifo("LPT1", 0644), 0);
            const int reader = ::open("LPT1", O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            printText("first");
            ::close(reader);
            break;
        }
        case Device::fullDevice: ASSERT_EQ(::symlink("/dev/full", "LPT1"), 0); break;
        case Device::directory: ASSERT_EQ(::mkdir("LPT1", 0755), 0); break;
        // A link to a printer unplugged: its node, or its whole folder, gone.
        case Device::deviceGone:
            ASSERT_EQ(::mkdir("usb", 0755), 0);
            ASSERT_EQ(::symlink("usb/lp0", "LPT1"), 0);
            break;
        case Device::deviceFolderGone: ASSERT_EQ(::symlink("usb/lp0", "LPT1"), 0); break;
        case Device::readOnlyFile:
            putFile("LPT1", "");
            ASSERT_EQ(::chmod("LPT1", 0444), 0);
            ASSERT_EQ(::chmod(".", 0711), 0);
            break;
    }
    char message[64];
    std::snprintf(message, sizeof message, "Runtime error %03d at print LPT1\\.", c.status);
    const bool asNobody = c.device == Device::readOnlyFile;
    EXPECT_EXIT((becomeNobodyIfRoot(asNobody), printText("x")), testing::ExitedWithCode(c.status),
                message);
    EXPECT_EXIT((becomeNobodyIfRoot(asNobody), printLineEnd()), testing::ExitedWithCode(c.status),
                message);
    // Nothing is made where the device should be.
    EXPECT_EQ(deviceBytes("usb/lp0"), "<missing>");
}

INSTANTIATE_TEST_SUITE_P(Devices, PrinterFailureTest,
                         testing::Values(FailureCase{"FifoWithoutReader", Device::fifoWithoutReader,
                                                     152},
                                         FailureCase{"ReaderGone", Device::readerGone, 160},
                                         FailureCase{"FullDevice", Device::fullDevice, 101},
                                         FailureCase{"Directory", Device::directory, 5},
                                         FailureCase{"ReadOnlyFile", Device::readOnlyFile, 5},
                                         FailureCase{"LinkToADeviceGone", Device::deviceGone, 152},
                                         FailureCase{"LinkIntoAFolderGone", Device::deviceFolderGone,
                                                     152}),
                         CaseName());

// The same user and directory with a writable LPT1 prints: the read-only row
// fails for the file's mode, not for a directory it cannot enter.
TEST_F(PrinterTest, TheReadOnlyRowFailsForTheModeAlone) {
    putFile("LPT1", "");
    ASSERT_EQ(::chmod("LPT1", 0666), 0);
    ASSERT_EQ(::chmod(".", 0711), 0);
    EXPECT_EXIT((becomeNobodyIfRoot(), printText("x"), std::exit(0)), testing::ExitedWithCode(0),
                "");
    EXPECT_EQ(deviceBytes("LPT1"), "x");
}

}  // namespace

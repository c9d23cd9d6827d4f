#include "console/printer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

TEST_F(PrinterTest, LinesEndWithCarriageReturnAndLineFeed) {
    openPrinter();
    printText(" 01:07p   MON 07 JAN 91   01:30   $  19.20 ");
    printLineEnd();
    printChar('x');
    printLineEnd();
    EXPECT_EQ(deviceBytes("LPT1"), " 01:07p   MON 07 JAN 91   01:30   $  19.20 \r\nx\r\n");
}

TEST_F(PrinterTest, AppendsToWhatIsThere) {
    putFile("LPT1", "earlier\r\n");
    openPrinter();
    printText("later");
    printLineEnd();
    EXPECT_EQ(deviceBytes("LPT1"), "earlier\r\nlater\r\n");
}

TEST_F(PrinterTest, EachWriteReachesTheDeviceAtOnce) {
    openPrinter();
    printText("abc");
    // Another reader sees the bytes before the printer is closed.
    EXPECT_EQ(deviceBytes("LPT1"), "abc");
    printText("\xcd");
    EXPECT_EQ(deviceBytes("LPT1"), "abc\xcd");
}

TEST_F(PrinterTest, OpeningCreatesTheDeviceFile) {
    openPrinter();
    EXPECT_EQ(deviceBytes("LPT1"), "");
}

TEST_F(PrinterTest, AFifoWithoutAReaderDoesNotHoldUpStartUp) {
    ASSERT_EQ(::mkfifo("LPT1", 0644), 0);
    openPrinter();  // returns at once; the print fails later
    EXPECT_EXIT(printText("x"), testing::ExitedWithCode(105), "Runtime error 105 at print LPT1\\.");
}

TEST_F(PrinterTest, AFifoWithAReaderGetsTheLines) {
    ASSERT_EQ(::mkfifo("LPT1", 0644), 0);
    const int reader = ::open("LPT1", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    openPrinter();
    printText("page");
    printLineEnd();
    char buffer[16] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer), "page\r\n");
    ::close(reader);
}

struct FailureCase {
    const char* name;
    const char* setUp;  // what LPT1 is
    int status;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string failureName(const testing::TestParamInfo<FailureCase>& param) { return param.param.name; }

class PrinterFailureTest : public PrinterTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PrinterFailureTest, AFailedPrintEndsTheProgram) {
    const FailureCase& c = GetParam();
    if (std::string(c.setUp) == "directory") {
        ASSERT_EQ(::mkdir("LPT1", 0755), 0);
    } else if (std::string(c.setUp) == "full device") {
        ASSERT_EQ(::symlink("/dev/full", "LPT1"), 0);
    }
    openPrinter();
    const std::string message = "Runtime error " + std::to_string(c.status) + " at print LPT1\\.";
    EXPECT_EXIT(printText("x"), testing::ExitedWithCode(c.status), message);
    EXPECT_EXIT(printLineEnd(), testing::ExitedWithCode(c.status), message);
}

INSTANTIATE_TEST_SUITE_P(Devices, PrinterFailureTest,
                         testing::Values(FailureCase{"NotOpenable", "directory", 105},
                                         FailureCase{"DiskFull", "full device", 101}),
                         failureName);

}  // namespace

#include "console/printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PrinterTest : public testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("MARLEK_TEST_TMP");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/printer-XXXXXX";
        ::mkdir(base != nullptr ? base : "/tmp", 0777);
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        ASSERT_NE(::getcwd(oldDirectory, sizeof oldDirectory), nullptr);
        ASSERT_EQ(::chdir(directory.c_str()), 0);
    }
    void TearDown() override {
        closePrinter();
        ASSERT_EQ(::chdir(oldDirectory), 0);
        std::string command = "rm -rf '" + directory + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string directory;
    char oldDirectory[4096] = {};
};

std::string fileBytes(const char* name) {
    std::string bytes;
    const int fd = ::open(name, O_RDONLY);
    if (fd < 0) return "<missing>";
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

void writeFile(const char* name, std::string_view bytes) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST_F(PrinterTest, LinesEndWithCarriageReturnAndLineFeed) {
    openPrinter();
    printText(" 01:07p   MON 07 JAN 91   01:30   $  19.20 ");
    printLineEnd();
    printChar('x');
    printLineEnd();
    EXPECT_EQ(fileBytes("LPT1"), " 01:07p   MON 07 JAN 91   01:30   $  19.20 \r\nx\r\n");
}

TEST_F(PrinterTest, AppendsToWhatIsThere) {
    writeFile("LPT1", "earlier\r\n");
    openPrinter();
    printText("later");
    printLineEnd();
    EXPECT_EQ(fileBytes("LPT1"), "earlier\r\nlater\r\n");
}

TEST_F(PrinterTest, EachWriteReachesTheDeviceAtOnce) {
    openPrinter();
    printText("abc");
    // Another reader sees the bytes before the printer is closed.
    EXPECT_EQ(fileBytes("LPT1"), "abc");
    printText("\xcd");
    EXPECT_EQ(fileBytes("LPT1"), "abc\xcd");
}

TEST_F(PrinterTest, OpeningCreatesTheDeviceFile) {
    openPrinter();
    EXPECT_EQ(fileBytes("LPT1"), "");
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

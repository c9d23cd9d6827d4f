// Failures injected into the real program with strace: a rewrite of the log
// or the configuration that fails before its rename leaves the old file byte
// for byte, ends with the error's status, and shows the error line.

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/screens.h"
#include "testing/case_names.h"

namespace {

// These are 12.5 and 0.3 in exponent form; the main screen test below expects 12.80, which is
// their sum.
const std::string rates = "  1.2500000000E+01  3.0000000000E-01";
const std::string oldLine = "THUJAN9 0 2 1992 1 0" + rates + "\r\n";

struct Injection {
    const char* name;
    std::vector<std::string> straceArguments;
    int status;
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Injection& i, std::ostream* os) { *os << i.name; }

// strace takes the program's place and the real binary goes last, after every option. Sending the
// trace to /dev/null keeps it off the terminal, and strace passes on the exit status of the
// program it started.
SessionOptions underStrace(const Injection& injection) {
    SessionOptions o;
    o.program = "/usr/bin/strace";
    o.arguments = {"-f", "-qq", "-o", "/dev/null"};
    for (const auto& a : injection.straceArguments) o.arguments.push_back(a);
    o.arguments.push_back(MARLEK_BINARY);
    return o;
}

// Rows are joined without a separator, so a message that runs on from column 80 into the next row
// is still found whole.
std::string screenText(const Session& s) {
    std::string out;
    for (int row = 1; row <= 25; ++row) out += rowText(s, row);
    return out;
}

// Both suites run every entry. The status follows the error and not the failing call: EIO gives
// 162 for rename and fsync alike, ENOSPC gives 101. Each call is listed with its variants, because
// the C library may choose another one.
const Injection injections[] = {
    {"RenameFailsWithEio",
     {"-e", "trace=rename,renameat,renameat2", "-e", "inject=rename,renameat,renameat2:error=EIO"},
     162},
    {"FsyncFailsWithEio", {"-e", "trace=fsync,fdatasync", "-e", "inject=fsync,fdatasync:error=EIO"},
     162},
    {"DiskFullOnFsync", {"-e", "trace=fsync,fdatasync", "-e", "inject=fsync,fdatasync:error=ENOSPC"},
     101},
};

class FailedRecording : public testing::TestWithParam<Injection> {};

TEST_P(FailedRecording, LeavesTheLogAsItWas) {
    TempDir dir;
    Session s;
    writeFileBytes(dir.path + "/MARLEK.DAT", oldLine);
    ASSERT_TRUE(startSession(s, dir.path, underStrace(GetParam())));
    ASSERT_TRUE(isMainScreen(s, "  12.80"));
    sendKeys(s, "130\r");
    // This returns only once the output is drained too, so the screen searched below is complete.
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), GetParam().status);
    char expected[32];
    std::snprintf(expected, sizeof expected, "Runtime error %03d at ", GetParam().status);
    EXPECT_NE(screenText(s).find(expected), std::string::npos) << screenDump(s);
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), oldLine);
    // An exact list also proves that no half-written temporary file stays behind.
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
    EXPECT_TRUE(terminalState(s).modesAsFound);
}

INSTANTIATE_TEST_SUITE_P(Strace, FailedRecording, testing::ValuesIn(injections),
                         CaseName());

class FailedRateSave : public testing::TestWithParam<Injection> {};

TEST_P(FailedRateSave, LeavesTheConfigurationAsItWas) {
    TempDir dir;
    Session s;
    const std::string config = "12.5\r\n0.3\r\n\r\n";
    writeFileBytes(dir.path + "/MARLEK.CFG", config);
    ASSERT_TRUE(startSession(s, dir.path, underStrace(GetParam())));
    // These keys each wait for the program to settle; Enter is sent separately because the program
    // is expected to end on it.
    ASSERT_TRUE(pressKeys(s, {key::f2, "R", key::up}));
    sendKeys(s, key::enter);
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), GetParam().status);
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.CFG"), config);
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.CFG", "MARLEK.LCK"}));
}

INSTANTIATE_TEST_SUITE_P(Strace, FailedRateSave, testing::ValuesIn(injections),
                         CaseName());

}  // namespace

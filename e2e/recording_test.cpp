// Recording a time on line through the real program: the log's bytes, the
// saved message, the month total on the next screen, hand-made files, and a
// damaged or unreadable configuration.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "e2e/harness.h"
#include "e2e/screens.h"
#include "testing/case_names.h"

namespace {

const std::string defaultRates = "  1.2500000000E+01  3.0000000000E-01";
const std::string savedMessage = "TIME INFORMATION HAS BEEN SAVED";

struct Recording : testing::Test {
    TempDir dir;
    Session s;
    std::string log() const { return readFileBytes(dir.path + "/MARLEK.DAT"); }
};

TEST_F(Recording, FirstEntryCreatesTheLogAndShowsTheTotal) {
    ASSERT_TRUE(startSession(s, dir.path));
    EXPECT_TRUE(isMainScreen(s));
    ASSERT_TRUE(typeKeys(s, "130"));
    sendKeys(s, key::enter);

    // The message alternates light red and light green on blue while it is
    // shown; the main screen then comes back with the new total.
    ASSERT_TRUE(waitForText(s, 18, savedMessage));
    std::vector<int> colours;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline &&
           textAt(s, 26, 18, 31) == savedMessage) {
        EXPECT_TRUE(coloursAre(s, 20, 25, 18, cellAt(s, 20, 18).fg, colour::blue));
        TermCell c = cellAt(s, 26, 18);
        EXPECT_EQ(c.bg, colour::blue);
        if (colours.empty() || colours.back() != c.fg) colours.push_back(c.fg);
        pumpOutput(s, std::chrono::milliseconds(5));
    }
    using namespace colour;
    EXPECT_EQ(colours, (std::vector<int>{lightRed, lightGreen, lightRed, lightGreen, lightRed}));

    ASSERT_TRUE(waitQuiet(s));
    EXPECT_TRUE(isMainScreen(s, "  19.20"));
    EXPECT_EQ(textAt(s, 16, 18, 43), "       TOTAL COST FOR THIS MONTH : $  19.20");
    EXPECT_EQ(log(), "FRIJAN14 5 3 1992 1 30" + defaultRates + "\r\n");
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));

    sendKeys(s, key::enter);
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 0);

    // A new run reads the same total from the log.
    Session again;
    ASSERT_TRUE(startSession(again, dir.path));
    EXPECT_TRUE(isMainScreen(again, "  19.20"));
}

// No key is awaited while the message shows, yet Ctrl-C ends the program
// there and then as Ctrl-Break: "^C" behind the message, whose entry is
// already in the log, not behind the entry field of the next main screen.
TEST_F(Recording, CtrlCWhileTheSavedMessageShowsEndsItThere) {
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, "130"));
    sendKeys(s, key::enter);
    ASSERT_TRUE(waitForText(s, 18, savedMessage));
    sendKeys(s, key::ctrlC);
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 255);
    EXPECT_EQ(textAt(s, 26, 18 - scrolledAtExit, 33), savedMessage + "^C") << screenDump(s);
    EXPECT_EQ(log(), "FRIJAN14 5 3 1992 1 30" + defaultRates + "\r\n");
    EXPECT_TRUE(terminalState(s).modesAsFound);
}

TEST_F(Recording, EntriesOfOneRunCarryTheStartUpStampInTheOrderTyped) {
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, "130\r"));
    ASSERT_TRUE(typeKeys(s, "7\r"));
    EXPECT_TRUE(isMainScreen(s, "  20.69"));  // 19.20 + 7 minutes at 12.80 (1.49)
    EXPECT_EQ(log(), "FRIJAN14 5 3 1992 1 30" + defaultRates + "\r\n" +
                         "FRIJAN14 5 3 1992 0 7" + defaultRates + "\r\n");
}

TEST_F(Recording, MergesIntoDateOrderAndTotalsOnlyThisMonth) {
    // January 1991 is another month; 1 February 1992 lies after the start.
    const std::string jan1991 = "MONJAN6 10 7 1991 2 0" + defaultRates + "\r\n";
    const std::string jan1992 = "THUJAN9 0 2 1992 1 0" + defaultRates + "\r\n";
    const std::string feb1992 = "SATFEB10 0 1 1992 0 30" + defaultRates + "\r\n";
    writeFileBytes(dir.path + "/MARLEK.DAT", jan1991 + jan1992 + feb1992);
    ASSERT_TRUE(startSession(s, dir.path));
    EXPECT_TRUE(isMainScreen(s, "  12.80"));
    ASSERT_TRUE(typeKeys(s, "130\r"));
    EXPECT_TRUE(isMainScreen(s, "  32.00"));
    EXPECT_EQ(log(), jan1991 + jan1992 + "FRIJAN14 5 3 1992 1 30" + defaultRates + "\r\n" +
                         feb1992);
    EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT"));
}

TEST_F(Recording, ALogWithUnixLineEndsIsReadLineByLineAndWrittenBackWithCrLf) {
    writeFileBytes(dir.path + "/MARLEK.DAT", "THUJAN9 0 2 1992 1 0 12.5 0.3\n"
                                             "THUJAN9 5 2 1992 0 30 12.5 0.3\n");
    ASSERT_TRUE(startSession(s, dir.path));
    EXPECT_TRUE(isMainScreen(s, "  19.20"));
    ASSERT_TRUE(typeKeys(s, "1\r"));
    EXPECT_EQ(log(), "THUJAN9 0 2 1992 1 0" + defaultRates + "\r\n" +
                         "THUJAN9 5 2 1992 0 30" + defaultRates + "\r\n" +
                         "FRIJAN14 5 3 1992 0 1" + defaultRates + "\r\n");
    EXPECT_TRUE(isMainScreen(s, "  19.41"));
}

TEST_F(Recording, UsesTheRatesAndDataDirectoryOfAHandWrittenConfiguration) {
    ::mkdir((dir.path + "/data").c_str(), 0755);
    writeFileBytes(dir.path + "/MARLEK.CFG", "15.0\r\n0.5\r\ndata/\r\n");
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, "130\r"));
    EXPECT_TRUE(isMainScreen(s, "  23.25"));  // 15.50 an hour for 1.5 hours
    EXPECT_EQ(readFileBytes(dir.path + "/data/MARLEK.DAT"),
              "FRIJAN14 5 3 1992 1 30  1.5000000000E+01  5.0000000000E-01\r\n");
    EXPECT_FALSE(fileExists(dir.path + "/MARLEK.DAT"));
    // The configuration is only read.
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.CFG"), "15.0\r\n0.5\r\ndata/\r\n");
}

TEST_F(Recording, ALogNamedInAnotherCaseIsTheLog) {
    const std::string line = "THUJAN9 0 2 1992 1 0" + defaultRates + "\r\n";
    writeFileBytes(dir.path + "/marlek.dat", line);
    ASSERT_TRUE(startSession(s, dir.path));
    EXPECT_TRUE(isMainScreen(s, "  12.80"));
    ASSERT_TRUE(typeKeys(s, "130\r"));
    EXPECT_EQ(readFileBytes(dir.path + "/marlek.dat"),
              line + "FRIJAN14 5 3 1992 1 30" + defaultRates + "\r\n");
    EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.LCK", "marlek.dat"}));
}

// The row that shows "Runtime error", or 0.
int errorRow(const Session& s) {
    for (int row = 1; row <= 25; ++row)
        if (rowText(s, row).find("Runtime error") != std::string::npos) return row;
    return 0;
}

TEST_F(Recording, AConfigurationDamagedWhileRunningEndsTheRecordingWithItsErrorLine) {
    const std::string line = "THUJAN9 0 2 1992 1 0" + defaultRates + "\r\n";
    writeFileBytes(dir.path + "/MARLEK.DAT", line);
    ASSERT_TRUE(startSession(s, dir.path));
    EXPECT_TRUE(isMainScreen(s, "  12.80"));
    // Read afresh for every entry, so the damage is found now.
    writeFileBytes(dir.path + "/MARLEK.CFG", "abc\r\n");
    sendKeys(s, "130\r");
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 106);
    // The line starts where the cursor was, behind the entry field, wraps
    // onto the next row, and stays in view above the shell's prompt.
    const int row = 16 - scrolledAtExit;
    EXPECT_EQ(errorRow(s), row) << screenDump(s);
    std::string shown = rowText(s, row) + rowText(s, row + 1);
    EXPECT_NE(shown.find("Runtime error 106 at "), std::string::npos) << shown;
    EXPECT_NE(shown.find("MARLEK.CFG."), std::string::npos) << shown;
    EXPECT_EQ(log(), line);
    EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT"));
    EXPECT_TRUE(terminalState(s).modesAsFound);
}

// A damaged file found at start-up, where the month total reads both files,
// ends the program with its error line and leaves the log as it was. Should
// the damage be found only when recording, the entry typed here gets there.
struct DamagedFile {
    const char* name;
    std::string config;
    std::string log;
    const char* namedFile;  // the error line names it
};

void PrintTo(const DamagedFile& d, std::ostream* os) { *os << d.name; }

class Damaged : public testing::TestWithParam<DamagedFile> {};

TEST_P(Damaged, EndsWithError106AndTheLogUntouched) {
    TempDir dir;
    Session s;
    const DamagedFile& d = GetParam();
    if (!d.config.empty()) writeFileBytes(dir.path + "/MARLEK.CFG", d.config);
    writeFileBytes(dir.path + "/MARLEK.DAT", d.log);
    ASSERT_TRUE(startSession(s, dir.path));
    if (!hasExited(s)) {
        ASSERT_TRUE(typeKeys(s, "130\r"));
    }
    ASSERT_TRUE(waitForExit(s));
    EXPECT_EQ(exitStatus(s), 106);
    int row = errorRow(s);
    ASSERT_NE(row, 0) << "no error line in view\n" << screenDump(s);
    std::string shown = rowText(s, row) + rowText(s, row + 1);
    EXPECT_NE(shown.find("Runtime error 106 at "), std::string::npos) << shown;
    EXPECT_NE(shown.find(d.namedFile), std::string::npos) << shown;
    EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), d.log);
    EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT"));
    TerminalState t = terminalState(s);
    EXPECT_TRUE(t.cursorVisible);
    EXPECT_TRUE(t.modesAsFound);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Damaged,
    testing::Values(
        DamagedFile{"ConfigurationLine1Abc", "abc\r\n 3.0000000000E-01\r\n\r\n",
                    "THUJAN9 0 2 1992 1 0" + defaultRates + "\r\n", "MARLEK.CFG"},
        DamagedFile{"ConfigurationLine2Abc", " 1.2500000000E+01\r\nabc\r\n\r\n",
                    "THUJAN9 0 2 1992 1 0" + defaultRates + "\r\n", "MARLEK.CFG"},
        DamagedFile{"LogDayNotANumber", "", "THUJAN9 0 x 1992 1 0" + defaultRates + "\r\n",
                    "MARLEK.DAT"},
        DamagedFile{"LogRatesMissing", "", "THUJAN9 0 2 1992 1 0\r\n", "MARLEK.DAT"}),
    CaseName());

}  // namespace

// A MARLEK.CFG that is there but cannot be read (a link to nothing, as on a
// disk not mounted, a directory, a FIFO) ends the program with its runtime
// error before the main screen, as the subcommands end: the default rates
// would price and file entries where the user did not mean. A MARLEK.CFG
// that is not there at all still means the defaults.
TEST(UnreadableConfiguration, EndsTheProgramBeforeTheMainScreen) {
    struct Case {
        const char* name;
        void (*lay)(const std::string& path);
        int status;
        const char* line;
    } cases[] = {
        {"a link to nothing", [](const std::string& path) { ::symlink("offline/MARLEK.CFG", path.c_str()); }, 2,
         "Runtime error 002 at followLink MARLEK.CFG."},
        {"a directory", [](const std::string& path) { ::mkdir(path.c_str(), 0755); }, 5,
         "Runtime error 005 at fileExists MARLEK.CFG."},
        {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); }, 5,
         "Runtime error 005 at fileExists MARLEK.CFG."},
    };
    const std::string log = "THUJAN9 0 2 1992 1 0" + defaultRates + "\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFileBytes(dir.path + "/MARLEK.DAT", log);
        c.lay(dir.path + "/MARLEK.CFG");
        Session s;
        ASSERT_TRUE(startSession(s, dir.path));
        ASSERT_TRUE(waitForExit(s));
        EXPECT_EQ(exitStatus(s), c.status);
        const int row = errorRow(s);
        ASSERT_NE(row, 0) << screenDump(s);
        EXPECT_EQ(rowText(s, row).substr(0, std::string(c.line).size()), c.line) << screenDump(s);
        EXPECT_FALSE(isMainScreen(s)) << screenDump(s);
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(rowText(s, r).find("TOTAL COST"), std::string::npos) << screenDump(s);
        EXPECT_EQ(readFileBytes(dir.path + "/MARLEK.DAT"), log);
        EXPECT_EQ(directoryNames(dir.path), (std::vector<std::string>{"MARLEK.CFG", "MARLEK.DAT"}));
        EXPECT_TRUE(terminalState(s).modesAsFound);
    }
    TempDir dir;
    writeFileBytes(dir.path + "/MARLEK.DAT", log);
    Session s;
    ASSERT_TRUE(startSession(s, dir.path));
    EXPECT_TRUE(isMainScreen(s, "  12.80")) << screenDump(s);
}

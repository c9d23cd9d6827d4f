/*
 * Checks loading and saving of the configuration by the values read and the exact bytes left on
 * disk. The cases go from no file at all, through files written by hand, to saves whose file
 * operations are made to fail. The last of these compares the file with its whole old and whole
 * new contents, as no mixture of the two may appear.
 */
#include "store/config_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "store/text_file.h"
#include "testing/file_fault_test.h"

namespace {

class ConfigFileTest : public FileFaultTest {};

TEST_F(ConfigFileTest, DefaultsWithoutAFileAndNoFileCreated) {
    RateSettings settings = loadRateSettings();
    EXPECT_EQ(settings.hourlyRate, 12.5);
    EXPECT_EQ(settings.surchargeRate, 0.3);
    EXPECT_EQ(settings.dataDirectory, "");
    EXPECT_FALSE(pathPresent("MARLEK.CFG"));
}

TEST_F(ConfigFileTest, SaveWritesThreeLinesAndReadsBack) {
    saveRateSettings(RateSettings{});
    EXPECT_EQ(fileBytes("MARLEK.CFG"), " 1.2500000000E+01\r\n 3.0000000000E-01\r\n\r\n");
    // The blanks around the directory must survive the round trip, as its text is used verbatim in
    // paths.
    RateSettings settings{13.75, 0.05, " data/ "};
    saveRateSettings(settings);
    EXPECT_EQ(fileBytes("MARLEK.CFG"), " 1.3750000000E+01\r\n 5.0000000000E-02\r\n data/ \r\n");
    RateSettings back = loadRateSettings();
    EXPECT_EQ(back.hourlyRate, 13.75);
    EXPECT_EQ(back.surchargeRate, 0.05);
    EXPECT_EQ(back.dataDirectory, " data/ ");
    EXPECT_FALSE(pathPresent("MARLEK.TMP"));
}

struct LoadCase {
    const char* bytes;
    Real hourly;
    Real surcharge;
    const char* directory;
};

// The defaults stand in only for a missing file. One that ends early gives 0 for a rate it lacks:
// a lone 12.5 loads as 12.5 and 0, not 12.5 and 0.3. Text after a number on its line is skipped,
// and lines past the third go unread.
TEST_F(ConfigFileTest, FilesWrittenByHand) {
    const LoadCase cases[] = {
        {"12.5\r\n0.3\r\n", 12.5, 0.3, ""},
        {"12.5 dollars\n0.3\nlogs/\n", 12.5, 0.3, "logs/"},
        {"12.5\r\n0.3\r\nd/\r\nanything after\r\n", 12.5, 0.3, "d/"},
        {"12.5\r\n", 12.5, 0, ""},
        {"", 0, 0, ""},
        // The real reader skips line ends, so an empty first line shifts the
        // values up one place.
        {"\r\n12.5\r\n0.3\r\n", 12.5, 0.3, ""},
    };
    for (const LoadCase& c : cases) {
        putFile("MARLEK.CFG", c.bytes);
        RateSettings settings = loadRateSettings();
        EXPECT_EQ(settings.hourlyRate, c.hourly) << c.bytes;
        EXPECT_EQ(settings.surchargeRate, c.surcharge) << c.bytes;
        EXPECT_EQ(settings.dataDirectory, c.directory) << c.bytes;
    }
}

TEST_F(ConfigFileTest, ALongDirectoryLineIsCutAndSavedCut) {
    // Of the 100 letters the reader takes 79 and skips the rest of the line, so the save after it
    // makes the cut permanent.
    std::string directory(100, 'd');
    putFile("marlek.cfg", "12.5\r\n0.3\r\n" + directory + "\r\n");
    RateSettings settings = loadRateSettings();
    EXPECT_EQ(settings.dataDirectory, directory.substr(0, 79));
    saveRateSettings(settings);
    // The existing lower-case file is the one rewritten.
    EXPECT_EQ(fileBytes("marlek.cfg"), " 1.2500000000E+01\r\n 3.0000000000E-01\r\n" + directory.substr(0, 79) + "\r\n");
    EXPECT_FALSE(pathPresent("MARLEK.CFG"));
}

TEST_F(ConfigFileTest, ARateThatIsNoNumberEndsWith106) {
    putFile("MARLEK.CFG", "abc\r\n0.3\r\n\r\n");
    EXPECT_EXIT(loadRateSettings(), testing::ExitedWithCode(106), "Runtime error 106 at readReal MARLEK\\.CFG\\.");
}

// A save that fails at any file operation leaves the old file as it was;
// one that fails after the rename leaves the new file whole.
TEST_F(ConfigFileTest, FailedSavesNeverLeaveAPartFile) {
    const std::string oldBytes = " 1.0000000000E+01\r\n 2.0000000000E-01\r\nold/\r\n";
    const std::string newBytes = " 1.3750000000E+01\r\n 5.0000000000E-02\r\nnew/\r\n";
    auto lay = [&] { putFile("MARLEK.CFG", oldBytes); };
    auto save = [] { saveRateSettings(RateSettings{13.75, 0.05, "new/"}); };
    // Each errno is paired with the runtime error it must end in, which is the exit status too.
    const std::pair<int, int> errors[] = {{ENOSPC, 101}, {EIO, 162}, {EACCES, 5}};
    for (auto [error, expected] : errors) {
        lay();
        // One save without faults gives the number of operations to sweep, and must itself leave
        // the new bytes.
        const int operations = fileOperationsOf(save);
        EXPECT_EQ(fileBytes("MARLEK.CFG"), newBytes);
        ASSERT_LT(operations, 100);
        // A file not opened is named with the reason first.
        char message[96];
        // The group is optional, so the message matches with or without the line that names a
        // file; %03d prints error 5 as 005.
        std::snprintf(message, sizeof message, "^(marlek: [A-Z.]+: [A-Za-z/ ]+\n)?marlek: Runtime error %03d at ",
                      expected);
        sweepFileFaults(operations, {error, expected, message}, lay, save, [&](int step) {
            std::string bytes = fileBytes("MARLEK.CFG");
            EXPECT_TRUE(bytes == oldBytes || bytes == newBytes) << "error " << error << " at " << step;
            // Old bytes mean the replacement never took the file's place, so it must have been
            // removed.
            if (bytes == oldBytes) {
                EXPECT_FALSE(pathPresent("MARLEK.TMP")) << step;
            }
        });
    }
}

}  // namespace

/*
 * Runs the whole program loop on scripted keys and then looks at what it left behind: the log
 * file, the configuration file and the last main screen drawn. Every script must finish with ENTER
 * on an empty time field, since that alone ends the loop. Screen, keys and current directory are
 * shared by the process, so the fixture resets them around each case.
 */
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/keyboard.h"
#include "console/scripted_keys.h"
#include "console/screen.h"
#include "testing/example_log_entries.h"
#include "testing/scratch_directory.h"
#include "testing/screen_cells.h"

namespace {

namespace fs = std::filesystem;

// Each case runs in a fresh directory of its own, the program's current one.
class MainLoopTest : public testing::Test {
protected:
    void SetUp() override {
        enterScratchDirectory(scratch);
        resetScreen();
        clearScriptedKeys();
        // The stamp and the expected log lines are both built from the helpers' default values,
        // which is what lets logLineOf({}) match an entry recorded in the run.
        stamp = clockStampOf({});
    }
    void TearDown() override {
        clearScriptedKeys();
        leaveScratchDirectory(scratch);
    }
    static std::string totalRow() { return rowText(18); }

    ScratchDirectory scratch;
    ClockStamp stamp;
};

TEST_F(MainLoopTest, EnterOnEmptyFieldEndsWithoutRecording) {
    scriptKeys({13});
    runMainLoop(stamp);
    EXPECT_FALSE(fs::exists("MARLEK.DAT"));
    // String positions count from 0 and screen columns from 1, so position 22 is column 23, where
    // the prompt starts.
    EXPECT_EQ(rowText(16).substr(22, 22), " ENTER TIME ON LINE : ");
    EXPECT_EQ(screen().column, 50);
    EXPECT_EQ(screen().row, 16);
}

TEST_F(MainLoopTest, DigitsErasedThenEnterAlsoEnds) {
    // Two backspaces (8) take back both digits, so ENTER meets an empty field.
    scriptKeys({'4', '5', 8, 8, 13});
    runMainLoop(stamp);
    EXPECT_FALSE(fs::exists("MARLEK.DAT"));
}

TEST_F(MainLoopTest, RecordingStampsTheStartAndShowsTheTotal) {
    // The first entry is 1:30 and the second five minutes; the lone ENTER after them ends the run.
    scriptText("130\r");
    scriptText("5\r");
    scriptKeys({13});
    runMainLoop(stamp);
    // Both entries carry the start-up date and time, in the order recorded.
    EXPECT_EQ(fileBytes("MARLEK.DAT"),
              logLineOf({}) + logLineOf({.hoursOnLine = 0, .minutesOnLine = 5}));
    // 19.20 + 1.07
    EXPECT_EQ(totalRow().substr(15, 43), "       TOTAL COST FOR THIS MONTH : $  20.27");
}

TEST_F(MainLoopTest, StartUpTotalComesFromTheLog) {
    putFile("MARLEK.DAT", logLineOf({}));
    scriptKeys({13});
    runMainLoop(stamp);
    EXPECT_EQ(totalRow().substr(50, 8), "$  19.20");
}

TEST_F(MainLoopTest, BrowserWithoutLogReturnsToMainScreen) {
    // The pair 0, 59 is F1. One key leaves the browser when there is no log, and ENTER then ends
    // the run.
    scriptKeys({0, 59, 'x', 13});
    runMainLoop(stamp);
    EXPECT_FALSE(fs::exists("MARLEK.DAT"));
    EXPECT_EQ(rowText(21).substr(17, 43), "   <F1> To View       <F2> To Edit Defaults");
}

TEST_F(MainLoopTest, DeleteReopensBrowserAndTotalIsRecomputed) {
    const std::string kept = logLineOf({.hoursOnLine = 0, .minutesOnLine = 5});
    putFile("MARLEK.DAT", logLineOf({}) + kept);
    // F1, select entry 1, delete it; the browser reopens on the one line left,
    // ENTER leaves it, ENTER on the empty field ends the run.
    scriptKeys({0, 59, ' ', 'D', 'Y', 13, 13});
    runMainLoop(stamp);
    EXPECT_EQ(fileBytes("MARLEK.DAT"), kept);
    EXPECT_EQ(totalRow().substr(50, 8), "$   1.07");
}

TEST_F(MainLoopTest, LeavingTheMenuKeepsTheTotal) {
    putFile("MARLEK.DAT", logLineOf({}));
    // The pair 0, 60 is F2. The first ENTER leaves the menu and the second ends the run; with no
    // rate edited, no configuration is written.
    scriptKeys({0, 60, 13, 13});
    runMainLoop(stamp);
    EXPECT_EQ(totalRow().substr(50, 8), "$  19.20");
    EXPECT_FALSE(fs::exists("MARLEK.CFG"));
}

}  // namespace

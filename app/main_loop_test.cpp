#include "app/main_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"

namespace {

namespace fs = std::filesystem;

// Each case runs in a fresh directory of its own, the program's current one.
class MainLoopTest : public testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("MARLEK_TEST_TMP");
        fs::path root = base ? fs::path(base) : fs::temp_directory_path();
        fs::create_directories(root);
        std::string pattern = (root / "mainloop-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        previous = fs::current_path();
        fs::current_path(dir);
        resetScreen();
        clearScriptedKeys();
        stamp.hour = 14;
        stamp.minute = 5;
        stamp.year = 1992;
        stamp.day = 3;
        stamp.monthName = "JAN";
        stamp.weekdayName = "FRI";
    }
    void TearDown() override {
        clearScriptedKeys();
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string totalRow() { return rowText(18); }

    fs::path dir, previous;
    ClockStamp stamp;
};

TEST_F(MainLoopTest, EnterOnEmptyFieldEndsWithoutRecording) {
    scriptKeys({13});
    runMainLoop(stamp);
    EXPECT_FALSE(fs::exists("MARLEK.DAT"));
    EXPECT_EQ(rowText(16).substr(22, 22), " ENTER TIME ON LINE : ");
    EXPECT_EQ(screen().column, 50);
    EXPECT_EQ(screen().row, 16);
}

TEST_F(MainLoopTest, DigitsErasedThenEnterAlsoEnds) {
    scriptKeys({'4', '5', 8, 8, 13});
    runMainLoop(stamp);
    EXPECT_FALSE(fs::exists("MARLEK.DAT"));
}

TEST_F(MainLoopTest, RecordingStampsTheStartAndShowsTheTotal) {
    scriptText("130\r");
    scriptText("5\r");
    scriptKeys({13});
    runMainLoop(stamp);
    // Both entries carry the start-up date and time, in the order recorded.
    EXPECT_EQ(read("MARLEK.DAT"),
              "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n"
              "FRIJAN14 5 3 1992 0 5  1.2500000000E+01  3.0000000000E-01\r\n");
    // 19.20 + 1.07
    EXPECT_EQ(totalRow().substr(15, 43), "       TOTAL COST FOR THIS MONTH : $  20.27");
}

TEST_F(MainLoopTest, StartUpTotalComesFromTheLog) {
    write("MARLEK.DAT", "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n");
    scriptKeys({13});
    runMainLoop(stamp);
    EXPECT_EQ(totalRow().substr(50, 8), "$  19.20");
}

TEST_F(MainLoopTest, BrowserWithoutLogReturnsToMainScreen) {
    scriptKeys({0, 59, 'x', 13});
    runMainLoop(stamp);
    EXPECT_FALSE(fs::exists("MARLEK.DAT"));
    EXPECT_EQ(rowText(21).substr(17, 43), "   <F1> To View       <F2> To Edit Defaults");
}

TEST_F(MainLoopTest, DeleteReopensBrowserAndTotalIsRecomputed) {
    const std::string kept = "FRIJAN14 5 3 1992 0 5  1.2500000000E+01  3.0000000000E-01\r\n";
    write("MARLEK.DAT",
          "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n" + kept);
    // F1, select entry 1, delete it; the browser reopens on the one line left,
    // ENTER leaves it, ENTER on the empty field ends the run.
    scriptKeys({0, 59, ' ', 'D', 'Y', 13, 13});
    runMainLoop(stamp);
    EXPECT_EQ(read("MARLEK.DAT"), kept);
    EXPECT_EQ(totalRow().substr(50, 8), "$   1.07");
}

TEST_F(MainLoopTest, LeavingTheMenuKeepsTheTotal) {
    write("MARLEK.DAT", "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n");
    scriptKeys({0, 60, 13, 13});
    runMainLoop(stamp);
    EXPECT_EQ(totalRow().substr(50, 8), "$  19.20");
    EXPECT_FALSE(fs::exists("MARLEK.CFG"));
}

}  // namespace

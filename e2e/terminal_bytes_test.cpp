// What the program sends to the terminal for the commonest keys: a digit in
// the entry field and a step of the browser's cursor go as the few cells
// that change, with a short cursor move and a colour change only where the
// terminal's colours differ.

#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"
#include "e2e/screens.h"

namespace {

// The bytes the program sends for keys, once it is idle again.
std::string bytesFor(Session& s, std::string_view keys) {
    const std::size_t before = s.output.size();
    EXPECT_TRUE(typeKeys(s, keys));
    return s.output.substr(before);
}

TEST(TerminalBytes, ADigitInTheEntryFieldSendsOnlyTheCellsThatChange) {
    TempDir dir;
    Session s;
    ASSERT_TRUE(startSession(s, dir.path));
    // The first digit shows "  :01": the two blanks were already blank on
    // black, so three cells go, three cells back from the cursor, in light
    // green on black.
    const std::size_t startUp = s.output.size();
    const std::string first = bytesFor(s, "1");
    EXPECT_EQ(first, "\b\b\b\x1b[92;40m:01") << testing::PrintToString(first);
    EXPECT_LE(first.size(), 16u);
    // The next one, in the same colours, changes two.
    EXPECT_EQ(bytesFor(s, "2"), "\b\b12");
    EXPECT_TRUE(entryFieldShows(s, "  :12"));
    // The whole first screen, once, as every cell must go: 2462 bytes
    // (2583 before the renderer knew the terminal's pen and cursor).
    EXPECT_LE(startUp, 2462u);
}

TEST(TerminalBytes, ADownInTheBrowserSendsOnlyWhatChanged) {
    TempDir dir;
    std::string log;
    for (int i = 1; i <= 8; ++i)
        log += "THUJAN" + std::to_string(8 + i) + " 0 2 1992 " + std::to_string(i) +
               " 0  1.2500000000E+01  3.0000000000E-01\r\n";
    writeFileBytes(dir.path + "/MARLEK.DAT", log);
    Session s;
    ASSERT_TRUE(startSession(s, dir.path));
    ASSERT_TRUE(typeKeys(s, key::f1));
    const std::string down = bytesFor(s, key::down);
    EXPECT_EQ(textAt(s, 19, 18, 43), " 10:00a   THU 02 JAN 92   02:00   $  25.60 ");
    // Each row moves up one entry: row 17 goes from blank to the first entry,
    // and in the rows below only the hour, the hours on line and the cost
    // differ from the entry before; the date, the same in every row, stays.
    EXPECT_EQ(down.find("THU"), down.rfind("THU")) << testing::PrintToString(down);
    EXPECT_LE(down.size(), 168u) << testing::PrintToString(down);
}

}  // namespace

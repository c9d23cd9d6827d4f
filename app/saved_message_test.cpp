#include "app/saved_message.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "testing/screen_cells.h"

namespace {

TEST(SavedMessageTest, EndsLightRedOnBlue) {
    resetScreen();
    setForeground(7);
    setBackground(0);
    showSavedMessage();
    const std::string message = "TIME INFORMATION HAS BEEN SAVED";
    for (int column = 20; column <= 60; ++column) {
        const Cell& cell = cellAt(column, 18);
        bool inText = column >= 26 && column <= 56;
        char expected = inText ? message[static_cast<std::size_t>(column - 26)] : ' ';
        EXPECT_EQ(cell, (Cell{static_cast<std::uint8_t>(expected), static_cast<std::uint8_t>(inText ? 12 : 4), 1}))
            << column;
    }
    EXPECT_EQ(cellAt(19, 18), Cell{});
    EXPECT_EQ(cellAt(61, 18), Cell{});
    EXPECT_EQ(screen().fg, 12);
    EXPECT_EQ(screen().bg, 1);
    EXPECT_EQ(screen().column, 57);
    EXPECT_EQ(screen().row, 18);
}

// The message flashes: every write from the first to the 2400th has the
// colour of its span, and the change comes at the write that starts it.
TEST(SavedMessageTest, EachWriteHasTheColourOfItsSpan) {
    struct Span {
        int firstWrite;
        int lastWrite;
        int color;
    };
    const Span spans[] = {{1, 599, 12}, {600, 1199, 10}, {1200, 1799, 12}, {1800, 2399, 10}, {2400, 2400, 12}};
    for (const Span& span : spans) {
        for (int write = span.firstWrite; write <= span.lastWrite; ++write)
            ASSERT_EQ(savedMessageColor(write), span.color) << "write " << write;
    }
}

}  // namespace

#pragma once
// What Marlek's screens look like on the terminal, for the end-to-end cases:
// the texts and colours a case compares the rendered cells with.

#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

// The main screen, cell by cell, against the picture the unit tests paint
// too (testing/main_screen_picture.h): the month total on row 18 when
// `total` is not empty ("  19.20", the 7 columns after the "$"); the credit
// lines on rows 10 and 11 checked for place and colour only.
// After the program has ended its screen stands `scrolled` rows higher: it
// leaves the cursor on a line below the screen for the shell's prompt, and
// on a terminal of 25 rows that scrolls once.
testing::AssertionResult isMainScreen(const Session& s, const std::string& total = "",
                                      int scrolled = 0);

// How far the screen scrolls when the program ends on an 80x25 terminal.
inline constexpr int scrolledAtExit = 1;

// The entry field at columns 45-49 of row 16 shows `field`, light green on
// black, with the cursor behind it at (50, 16).
testing::AssertionResult entryFieldShows(const Session& s, const std::string& field);

/*
 * Compares the cells a session shows with what a case expects and stops at the first difference,
 * returning a failure that names the place and adds a dump of the screen. isMainScreen walks the
 * whole grid against a painted picture, while entryFieldShows looks at five cells and the cursor.
 * Neither sends keys, so a case first brings the program to the screen it wants checked.
 */
#include "e2e/screens.h"

#include <string>

#include "testing/main_screen_picture.h"

namespace {

std::string blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

}  // namespace

testing::AssertionResult isMainScreen(const Session& s, const std::string& total, int scrolled) {
    const ScreenPicture picture = mainScreenPicture(total);
    // Rows that came in from below at the end are the shell's.
    for (int row = 1; row <= 25 - scrolled; ++row) {
        for (int c = 1; c <= 80; ++c) {
            // Screen rows and columns count from 1, the picture's indexes from 0. With scrolled =
            // 1, screen row 1 is compared with cells[1], the picture's second row, and the loop
            // ends at row 24.
            const PictureCell& want =
                picture.cells[static_cast<size_t>(row + scrolled - 1)][static_cast<size_t>(c - 1)];
            const TermCell cell = cellAt(s, c, row);
            if (cellMatches(want, cell.code, cell.fg, cell.bg)) continue;
            // Used in the message only for codes below 128; a higher one is not a single ASCII
            // character, so its number is printed instead.
            const std::string expected =
                want.anyCharacter ? "any character"
                                  : "\"" + std::string(1, static_cast<char>(want.ch)) + "\"";
            return testing::AssertionFailure()
                   << "cell (" << c << ", " << row << ") \"" << cell.text << "\" is " << cell.fg
                   << " on " << cell.bg << ", expected "
                   << (want.ch < 128 ? expected : "code " + std::to_string(want.ch)) << " in "
                   << want.fg << " on " << want.bg << "\n"
                   << screenDump(s);
        }
    }
    // The credit lines say something.
    if (textAt(s, 21, 10 - scrolled, 39) == blanks(39) ||
        textAt(s, 33, 11 - scrolled, 15) == blanks(15))
        return testing::AssertionFailure() << "a credit line is blank\n" << screenDump(s);
    return testing::AssertionSuccess();
}

testing::AssertionResult entryFieldShows(const Session& s, const std::string& field) {
    // The comparison is exact, so `field` must include any blanks the five columns show.
    std::string shown = textAt(s, 45, 16, 5);
    if (shown != field)
        return testing::AssertionFailure()
               << "the entry field shows \"" << shown << "\", expected \"" << field << "\"\n"
               << screenDump(s);
    for (int c = 45; c <= 49; ++c) {
        TermCell cell = cellAt(s, c, 16);
        // The foreground of a blank cannot be seen, so only its background counts.
        if (cell.bg != colour::black || (cell.text != " " && cell.fg != colour::lightGreen))
            return testing::AssertionFailure()
                   << "entry field cell " << c << " \"" << cell.text << "\" is " << cell.fg
                   << " on " << cell.bg << ", expected light green on black\n"
                   << screenDump(s);
    }
    if (cursorPosition(s) != CursorPosition{50, 16})
        return testing::AssertionFailure() << "the cursor is not at (50, 16)\n" << screenDump(s);
    return testing::AssertionSuccess();
}

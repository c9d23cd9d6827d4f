#include "e2e/screens.h"

#include <array>
#include <vector>

namespace {

std::string repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

std::string blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// A run of cells on one row: where it starts, its text and its colours.
struct Run {
    int column;
    int row;
    std::string text;  // UTF-8, one character per cell
    int fg;
    int bg;
};

int cellCount(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

testing::AssertionResult isMainScreen(const Session& s, const std::string& total,
                                      int scrolled) {
    using namespace colour;
    const std::string h = repeat("═", 39);
    std::vector<Run> runs = {
        {20, 3, "╔" + h + "╗", red, black},
        {20, 4, "║" + blanks(39) + "║", red, black},
        {20, 5, "║", red, black},
        {21, 5, blanks(16) + "Marlek" + blanks(17), yellow, black},
        {60, 5, "║", red, black},
        {20, 6, "║", red, black},
        {21, 6, "              Version 2.1              ", yellow, black},
        {60, 6, "║", red, black},
        {20, 7, "║" + blanks(39) + "║", red, black},
        {20, 8, "╚" + h + "╝", red, black},
        {23, 16, " ENTER TIME ON LINE : ", yellow, blue},
        {45, 16, blanks(5), yellow, black},
        {50, 16, " (HH:MM)", yellow, blue},
        {18, 21, "   <F1> To View       <F2> To Edit Defaults", yellow, blue},
        {18, 23, "                <ENTER> To Exit", yellow, blue},
    };
    if (!total.empty()) {
        runs.push_back({16, 18, "       TOTAL COST FOR THIS MONTH : ", yellow, blue});
        runs.push_back({51, 18, "$" + total, green, black});
    }

    // Every cell not in a run is a blank on blue, apart from the credit lines,
    // whose words are the program's own: white on blue in their places.
    std::array<std::array<bool, 80>, 25> covered{};
    for (Run& r : runs) r.row -= scrolled;
    for (const Run& r : runs) {
        std::string shown = textAt(s, r.column, r.row, cellCount(r.text));
        if (shown != r.text)
            return testing::AssertionFailure()
                   << "row " << r.row << " from column " << r.column << " shows \"" << shown
                   << "\", expected \"" << r.text << "\"\n"
                   << screenDump(s);
        int last = r.column + cellCount(r.text) - 1;
        // The foreground of a blank cannot be seen; only its background counts.
        for (int c = r.column; c <= last; ++c) {
            TermCell cell = cellAt(s, c, r.row);
            bool fgMatters = cell.text != " ";
            if ((fgMatters && cell.fg != r.fg) || cell.bg != r.bg)
                return testing::AssertionFailure()
                       << "cell (" << c << ", " << r.row << ") \"" << cell.text << "\" is "
                       << cell.fg << " on " << cell.bg << ", expected " << r.fg << " on " << r.bg
                       << "\n"
                       << screenDump(s);
            covered[static_cast<size_t>(r.row - 1)][static_cast<size_t>(c - 1)] = true;
        }
    }
    // Rows that came in from below at the end are the shell's.
    for (int row = 1; row <= 25 - scrolled; ++row) {
        for (int c = 1; c <= 80; ++c) {
            if (covered[static_cast<size_t>(row - 1)][static_cast<size_t>(c - 1)]) continue;
            TermCell cell = cellAt(s, c, row);
            int drawnRow = row + scrolled;
            bool credit = (drawnRow == 10 && c >= 21 && c <= 59) ||
                          (drawnRow == 11 && c >= 33 && c <= 47);
            if (cell.bg != blue || (cell.text != " " && !(credit && cell.fg == white)))
                return testing::AssertionFailure()
                       << "cell (" << c << ", " << row << ") \"" << cell.text << "\" is "
                       << cell.fg << " on " << cell.bg << ", expected "
                       << (credit ? "white or a blank on blue" : "a blank on blue") << "\n"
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
    std::string shown = textAt(s, 45, 16, 5);
    if (shown != field)
        return testing::AssertionFailure()
               << "the entry field shows \"" << shown << "\", expected \"" << field << "\"\n"
               << screenDump(s);
    for (int c = 45; c <= 49; ++c) {
        TermCell cell = cellAt(s, c, 16);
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

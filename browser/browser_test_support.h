#pragma once
// Helpers shared by the browser's tests: tables made in memory, a painted
// expected screen, and a fresh temporary directory per test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <string>

#include "browser/browser_table.h"
#include "console/screen.h"

namespace browser_test {

inline BrowserEntry makeEntry(int hour, int minute, const char* weekday, int day,
                              const char* month, int year, int hoursOnLine, int minutesOnLine,
                              Real cost) {
    BrowserEntry e;
    e.hour = static_cast<std::uint16_t>(hour);
    e.minute = static_cast<std::uint16_t>(minute);
    setName(e.weekdayName, weekday);
    e.day = static_cast<std::uint16_t>(day);
    setName(e.monthName, month);
    e.year = static_cast<std::uint16_t>(year);
    e.hoursOnLine = static_cast<std::uint16_t>(hoursOnLine);
    e.minutesOnLine = static_cast<std::uint16_t>(minutesOnLine);
    e.hourlyRate = 12.5;
    e.surchargeRate = 0.3;
    e.cost = cost;
    return e;
}

// Entry i costs i dollars and (i mod 7) cents, so every run of entries has
// its own total; the day of the month tells the entries apart on screen.
inline std::int64_t centsOfEntry(int i) { return 100 * i + i % 7; }

inline BrowserTable tableOf(int count) {
    BrowserTable table;
    for (int i = 1; i <= count; ++i) {
        table.entries.push_back(makeEntry(i % 24, i % 60, "MON", 1 + i % 28, "JAN", 1992, i % 10,
                                          i % 60,
                                          static_cast<Real>(centsOfEntry(i)) / 100));
    }
    table.entryCount = count;
    return table;
}

// The expected screen, painted piece by piece.
struct Expected {
    Screen model;
    explicit Expected(Cell fill = Cell{}) {
        for (auto& row : model.cells) row.fill(fill);
    }
    void paint(int column, int row, const std::string& text, int fg, int bg) {
        for (char c : text) {
            model.cells[row - 1][column - 1] =
                Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(fg),
                     static_cast<std::uint8_t>(bg)};
            ++column;
        }
    }
};

// Fills the live screen model the way Expected starts.
inline void fillScreen(Cell fill) {
    for (auto& row : screen().cells) row.fill(fill);
}

inline std::string box(int code, int count = 1) {
    return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

// A blank's foreground cannot be seen, so blanks are compared by character
// and background only.
inline void expectCells(const Expected& e, int fromRow = 1, int toRow = screenRows) {
    for (int row = fromRow; row <= toRow; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& got = cellAt(column, row);
            const Cell& want = e.model.cells[row - 1][column - 1];
            EXPECT_EQ(got.ch, want.ch) << "character at " << column << "," << row;
            EXPECT_EQ(got.bg, want.bg) << "background at " << column << "," << row;
            if (want.ch != ' ') {
                EXPECT_EQ(got.fg, want.fg) << "foreground at " << column << "," << row;
            }
        }
    }
}

// A fresh directory for one test, the current directory while it runs.
struct TempDirectory {
    std::filesystem::path path;
    std::filesystem::path previous;
    TempDirectory() {
        const char* base = std::getenv("MARLEK_TEST_TMP");
        std::filesystem::path root = base != nullptr && *base != '\0' ? base : "/tmp";
        std::filesystem::create_directories(root);
        std::string pattern = (root / "browser-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~TempDirectory() {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
};

}  // namespace browser_test

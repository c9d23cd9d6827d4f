#pragma once
// Log lines told apart by a number, for the tests of the merges: line n is
// day n of January 1992 at 14:05 at the default rates, n minutes on line.

#include <string>
#include <vector>

#include "testing/example_log_entries.h"

inline LogEntry numberedEntry(int n) {
    return logEntryOf({.day = n, .hoursOnLine = 0, .minutesOnLine = n});
}

// The lines in the writer's own form.
inline std::string numberedLines(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += logLineOf({.day = n, .hoursOnLine = 0, .minutesOnLine = n});
    return text;
}

// The same lines as a checkout with LF line ends and numbers as typed.
inline std::string typedNumberedLines(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers)
        text += "FRIJAN14 05 " + std::to_string(n) + " 1992 0 " + std::to_string(n) + " 12.5 0.3\n";
    return text;
}

/*
 * Derives every line of the test log from its index alone, so two calls with the same count give
 * the same text and a case can compare a file byte for byte. The lines stay in a vector until
 * joinedLines, so that one can first be inserted by index.
 */
#include "e2e/reliability_logs.h"

#include <chrono>

#include "testing/example_entries.h"

namespace {

// Indexed by c_encoding(), which is 0 for Sunday.
const char* const weekdayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const char* const monthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

std::vector<std::string> bigLogLines(int count) {
    using namespace std::chrono;
    std::vector<std::string> lines;
    const sys_days first = sys_days{year{1989} / January / 1};
    for (int i = 0; i < count; ++i) {
        // Integer division keeps four lines on one day: i = 78 gives 19 days after 1 January, and
        // its hour is 8 + 3 * 2 = 14.
        const sys_days day = first + days{i / 4};
        const year_month_day date{day};
        const weekday wd{day};
        lines.push_back(logLineOf({.weekday = weekdayNames[wd.c_encoding()],
                                   .day = int(unsigned(date.day())),
                                   .month = monthNames[unsigned(date.month()) - 1],
                                   .year = int(date.year()),
                                   .hour = 8 + 3 * (i % 4),
                                   .minute = (i * 7) % 60,
                                   .hoursOnLine = i % 3,
                                   .minutesOnLine = (i * 11) % 60}));
    }
    return lines;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}

// Needs at least 78 lines, or begin() + 78 lies past the end. The vector is a copy, so the
// caller's lines stay unchanged.
std::string logWithRecording(std::vector<std::string> lines) {
    // 20 January is day 19: its entries are lines 76 to 79.
    lines.insert(lines.begin() + 78, logLineOf({.day = 20, .year = 1989, .hour = 12, .minute = 0}));
    return joinedLines(lines);
}

#include "e2e/reliability_logs.h"

#include <chrono>

#include "e2e/screens.h"

namespace {

const char* const weekdayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const char* const monthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const std::string hourly = " 1.2500000000E+01";
const std::string surcharge = " 3.0000000000E-01";

}  // namespace

std::vector<std::string> bigLogLines(int count) {
    using namespace std::chrono;
    std::vector<std::string> lines;
    const sys_days first = sys_days{year{1989} / January / 1};
    for (int i = 0; i < count; ++i) {
        const sys_days day = first + days{i / 4};
        const year_month_day date{day};
        const weekday wd{day};
        lines.push_back(logLine(weekdayNames[wd.c_encoding()], monthNames[unsigned(date.month()) - 1],
                                8 + 3 * (i % 4), (i * 7) % 60, int(unsigned(date.day())),
                                int(date.year()), i % 3, (i * 11) % 60, hourly, surcharge));
    }
    return lines;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}

std::string logWithRecording(std::vector<std::string> lines) {
    // 20 January is day 19: its entries are lines 76 to 79.
    lines.insert(lines.begin() + 78, logLine("FRI", "JAN", 12, 0, 20, 1989, 1, 30, hourly, surcharge));
    return joinedLines(lines);
}

#include "cli/export_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/example_log_entries.h"

namespace {

LogEntry entryAt(const char* weekday, const char* month, int year, int day, int hour, int minute, int hours,
                 int minutes, Real hourly = 12.5, Real surcharge = 0.3) {
    return logEntryOf({.weekday = weekday, .day = day, .month = month, .year = year, .hour = hour, .minute = minute,
                       .hoursOnLine = hours, .minutesOnLine = minutes, .hourlyRate = hourly,
                       .surchargeRate = surcharge});
}

struct Exported {
    LogEntry entry;
    int month;
    std::int32_t cents;
};

std::string exported(ExportFormat format, const std::vector<Exported>& entries, const char* account = "",
                     const char* against = "") {
    ExportSettings settings = exportSettingsOf(format, account, against);
    TextOutput out{{}, 0, -1};
    putExportStart(out, settings);
    bool first = true;
    for (const Exported& e : entries) {
        putExportEntry(out, settings, e.entry, e.month, e.cents, first);
        first = false;
    }
    putExportEnd(out, settings, static_cast<long>(entries.size()));
    return std::string(written(out));
}

// The example entry, one past midnight, one past the year's end, odd rates.
const std::vector<Exported> fixture = {
    {entryAt("FRI", "JAN", 1992, 3, 14, 5, 1, 30), 1, 1920},
    {entryAt("SUN", "DEC", 2026, 20, 23, 50, 1, 30), 12, 1920},
    {entryAt("THU", "DEC", 2026, 31, 23, 0, 1, 75), 12, 2880},
    {entryAt("MON", "FEB", 2024, 28, 23, 59, 99, 99, 0.125, 0), 2, 1262},
};

TEST(LogExport, Csv) {
    EXPECT_EQ(exported(ExportFormat::csv, fixture),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,14:05,FRI,1,30,12.50,0.30,19.20\r\n"
              "2026-12-20,23:50,SUN,1,30,12.50,0.30,19.20\r\n"
              "2026-12-31,23:00,THU,1,75,12.50,0.30,28.80\r\n"
              "2024-02-28,23:59,MON,99,99,0.125,0.00,12.62\r\n");
    // A name typed by hand into the log is quoted as RFC 4180 asks.
    EXPECT_EQ(exported(ExportFormat::csv, {{entryAt("a\"b", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\"a\"\"b\",0,5,12.50,0.30,1.07\r\n");
    EXPECT_EQ(exported(ExportFormat::csv, {{entryAt("A,B", "JAN", 1992, 3, 1, 2, 0, 5, -2, 1e-3), 1, -21}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\"A,B\",0,5,-2.00,0.001,-0.21\r\n");
    // Bytes past ASCII as the characters JSON gives them (\u00e9 is é), in
    // UTF-8, so that a reader expecting UTF-8 takes the file.
    EXPECT_EQ(exported(ExportFormat::csv, {{entryAt("\xe9T\xff", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\u00e9T\u00ff,0,5,12.50,0.30,1.07\r\n");
}

TEST(LogExport, Json) {
    EXPECT_EQ(exported(ExportFormat::json, {}), "[]\n");
    EXPECT_EQ(exported(ExportFormat::json, {fixture[0], fixture[3]}),
              "[\n"
              "  {\"start\": \"1992-01-03T14:05\", \"weekday\": \"FRI\", \"minutes\": 90, \"hourly_rate\": 12.5, "
              "\"surcharge_rate\": 0.3, \"cost\": 19.20},\n"
              "  {\"start\": \"2024-02-28T23:59\", \"weekday\": \"MON\", \"minutes\": 6039, \"hourly_rate\": 0.125, "
              "\"surcharge_rate\": 0, \"cost\": 12.62}\n"
              "]\n");
    std::string odd = exported(ExportFormat::json, {{entryAt("\"\\\x01", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}});
    EXPECT_NE(odd.find("\"weekday\": \"\\\"\\\\\\u0001\""), std::string::npos) << odd;
}

TEST(LogExport, Journal) {
    EXPECT_EQ(exported(ExportFormat::journal, {fixture[0], fixture[2]}),
              "1992-01-03 * FRI 14:05 on line 1:30\n"
              "    expenses:online  $19.20\n"
              "    liabilities:service\n"
              "\n"
              "2026-12-31 * THU 23:00 on line 2:15\n"
              "    expenses:online  $28.80\n"
              "    liabilities:service\n"
              "\n");
    EXPECT_EQ(exported(ExportFormat::journal, {{fixture[0].entry, 1, -5}}, "assets:isp account", "income"),
              "1992-01-03 * FRI 14:05 on line 1:30\n"
              "    assets:isp account  $-0.05\n"
              "    income\n"
              "\n");
    // A name damaged by hand: what would break the line, or is no UTF-8
    // for hledger to read, becomes '?'.
    EXPECT_EQ(exported(ExportFormat::journal, {{entryAt("\xe9\x01Y", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "1992-01-03 * ??Y 01:02 on line 0:05\n"
              "    expenses:online  $1.07\n"
              "    liabilities:service\n"
              "\n");
    EXPECT_EQ(exported(ExportFormat::timeclock, {{entryAt("S\x80\x7f", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "i 1992/01/03 01:02:00 online:service  S?? 0:05\no 1992/01/03 01:07:00\n");
}

// The out line is the stamp plus the time on line: the next day past
// midnight, the next year past the last of December, and 100:39 after 23:59
// on 28 February of a leap year is 4 March, past the 29th.
TEST(LogExport, Timeclock) {
    EXPECT_EQ(exported(ExportFormat::timeclock, fixture),
              "i 1992/01/03 14:05:00 online:service  FRI 1:30\n"
              "o 1992/01/03 15:35:00\n"
              "i 2026/12/20 23:50:00 online:service  SUN 1:30\n"
              "o 2026/12/21 01:20:00\n"
              "i 2026/12/31 23:00:00 online:service  THU 2:15\n"
              "o 2027/01/01 01:15:00\n"
              "i 2024/02/28 23:59:00 online:service  MON 100:39\n"
              "o 2024/03/04 04:38:00\n");
    EXPECT_EQ(exported(ExportFormat::timeclock, {fixture[0]}, "work"),
              "i 1992/01/03 14:05:00 work  FRI 1:30\no 1992/01/03 15:35:00\n");
}

}  // namespace

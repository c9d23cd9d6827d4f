#include "cli/report_command.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/entry_reader.h"
#include "store/month_total.h"
#include "store/number_forms.h"
#include "store/recorder.h"
#include "testing/reference_entry_reader.h"
#include "testing/scratch_directory_test.h"

namespace {

std::string table(const LogReport& report) {
    TextOutput out{{}, 0, -1};
    putReportTable(out, report, LineColours{});
    return std::string(written(out));
}

std::string chart(const LogReport& report, int width, bool utf8) {
    TextOutput out{{}, 0, -1};
    putReportChart(out, report, width, utf8, LineColours{});
    return std::string(written(out));
}

TEST(LogReport, PeriodsInDateOrderWhateverTheLogOrder) {
    LogReport report;
    report.by = ReportPeriod::month;
    addToReport(report, 2026, 12, 20, 90, 1920);
    addToReport(report, 2025, 12, 1, 45, 960);  // a line put out of order by hand
    addToReport(report, 2026, 12, 31, 5, 107);
    addToReport(report, 2026, 1, 3, 0, 0);
    EXPECT_EQ(table(report),
              "period   entries  time   cost\n"
              "2025-12        1  0:45   9.60\n"
              "2026-01        1  0:00   0.00\n"
              "2026-12        2  1:35  20.27\n"
              "total          4  2:20  29.87\n");
}

TEST(LogReport, YearsDaysAndWideColumns) {
    LogReport years;
    years.by = ReportPeriod::year;
    addToReport(years, 1992, 1, 3, 99 * 60 + 99, 128832);
    addToReport(years, 2026, 6, 1, 1000000, -150);
    EXPECT_EQ(table(years),
              "period  entries      time     cost\n"
              "1992          1    100:39  1288.32\n"
              "2026          1  16666:40    -1.50\n"
              "total         2  16767:19  1286.82\n");
    LogReport days;
    days.by = ReportPeriod::day;
    addToReport(days, 2026, 12, 20, 90, 1920);
    EXPECT_EQ(periodText(ReportPeriod::day, days.periods[0].period), "2026-12-20");
    LogReport none;
    EXPECT_EQ(table(none), "period  entries  time  cost\ntotal         0  0:00  0.00\n");
}

// The parts of a log summed apart and then added in log order make the
// report of the whole, wherever the cuts fall: parts that share a period,
// and lines put out of order by hand, in a later part or an earlier one.
TEST(LogReport, PartsAddUpToTheWhole) {
    struct Line {
        int year, month, day;
        std::int64_t minutes, cents;
    };
    const Line lines[] = {{2025, 11, 30, 10, 100}, {2025, 12, 1, 20, 200}, {2024, 2, 29, 5, 50},
                          {2025, 12, 1, 30, 300},  {2026, 1, 3, 40, 400},  {2025, 12, 2, 1, 7},
                          {2026, 1, 3, 2, -3}};
    for (ReportPeriod by : {ReportPeriod::year, ReportPeriod::month, ReportPeriod::day}) {
        LogReport whole;
        whole.by = by;
        for (const Line& l : lines) addToReport(whole, l.year, l.month, l.day, l.minutes, l.cents);
        for (std::size_t cut = 0; cut <= std::size(lines); ++cut) {
            for (std::size_t second = cut; second <= std::size(lines); ++second) {
                LogReport parts[3];
                for (std::size_t i = 0; i < std::size(lines); ++i) {
                    LogReport& part = parts[i < cut ? 0 : i < second ? 1 : 2];
                    part.by = by;
                    const Line& l = lines[i];
                    addToReport(part, l.year, l.month, l.day, l.minutes, l.cents);
                }
                LogReport added;
                added.by = by;
                for (const LogReport& part : parts) addReport(added, part);
                EXPECT_EQ(table(added), table(whole)) << cut << " " << second;
            }
        }
    }
}

// Bars scale to the largest cost and fill the width given, in eighths of a
// block with UTF-8 and in whole '#' without.
TEST(LogReport, ChartBars) {
    LogReport report;
    addToReport(report, 2026, 10, 1, 60, 1000);
    addToReport(report, 2026, 11, 1, 60, 1);
    addToReport(report, 2026, 12, 1, 60, 0);
    addToReport(report, 2027, 1, 1, 60, 532);
    // 30 columns: 7 for the label, 5 for the cost, two blanks: 16 for the bar.
    // 5.32 of 10.00 is 8.512 blocks: 9 whole ones.
    EXPECT_EQ(chart(report, 30, false),
              "2026-10 ################ 10.00\n"
              "2026-11 # 0.01\n"
              "2026-12 0.00\n"
              "2027-01 ######### 5.32\n"
              "total   15.33\n");
    // 5.32 of 10.00 in 16 blocks is 8.512 blocks: 68 eighths (8 whole, a half).
    EXPECT_EQ(chart(report, 30, true),
              "2026-10 ████████████████ 10.00\n"
              "2026-11 ▏ 0.01\n"
              "2026-12 0.00\n"
              "2027-01 ████████▌ 5.32\n"
              "total   15.33\n");
    std::string wide = chart(report, 80, true);
    EXPECT_EQ(wide.substr(0, wide.find('\n')).size(), 7 + 1 + 66 * 3 + 1 + 5);
}

class LogReportLog : public ScratchDirectoryTest {};

// The report reads the log through the store and adds the same cents as the
// main screen: the month's row is its total, for rates that round every way.
TEST_F(LogReportLog, MonthRowIsTheMainScreensTotal) {
    ClockStamp stamp;
    stamp.year = 2026;
    stamp.monthName = "DEC";
    stamp.weekdayName = "SUN";
    stamp.day = 20;
    RateSettings rates;
    Real ignored = 0;
    for (int i = 0; i < 300; ++i) {
        rates.hourlyRate = 0.01 * (i % 37) + 2.5;
        rates.surchargeRate = 0.005 * (i % 5);
        stamp.hour = static_cast<std::uint16_t>(i % 24);
        stamp.monthName = i % 3 == 0 ? "NOV" : "DEC";
        recordLogEntry(makeLogEntry(stamp, i % 4, (i * 7) % 60, rates), loadRateSettings(), ignored);
    }
    Real monthTotal = 0;
    computeMonthTotal(monthTotal, "DEC", 2026);
    LogReport report;
    EntryReader scan;
    openEntryReader(scan, DateRange{});
    while (nextEntry(scan))
        addToReport(report, scan.entry.year, scan.month, scan.entry.day,
                    scan.entry.hoursOnLine * 60 + scan.entry.minutesOnLine, scan.cents);
    closeEntryReader(scan);
    ASSERT_EQ(report.periods.size(), 2u);
    EXPECT_EQ(report.periods[1].entries, 200);
    std::string shown = moneyForm(monthTotal);
    EXPECT_EQ(centsText(report.periods[1].cents), shown.substr(shown.find_first_not_of(' ')));
}

}  // namespace

#include "cli/report_formats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string csv(const LogReport& report) {
    TextOutput out{{}, 0, -1};
    putReportCsv(out, report);
    return std::string(written(out));
}

std::string json(const LogReport& report) {
    TextOutput out{{}, 0, -1};
    putReportJson(out, report);
    return std::string(written(out));
}

std::string total(const LogReport& report) {
    TextOutput out{{}, 0, -1};
    putReportTotal(out, report);
    return std::string(written(out));
}

// Billing months from the 31st: each named by its first day, which a short
// month moves to its last; the entries of 2028-02-28 and 2028-02-29 fall in
// two months, and a period's bounds run to the day before the next starts.
TEST(ReportFormats, BillingMonthsInCsvAndJson) {
    LogReport report;
    report.by = ReportPeriod::month;
    report.monthStarts = 31;
    addToReport(report, 2028, 2, 28, 90, 1920);
    addToReport(report, 2028, 2, 29, 45, 960);
    addToReport(report, 2028, 3, 30, 5, 107);
    addToReport(report, 2028, 1, 30, 0, -5);
    EXPECT_EQ(csv(report),
              "period,from,to,entries,minutes,time,cost\r\n"
              "2027-12-31,2027-12-31,2028-01-30,1,0,0:00,-0.05\r\n"
              "2028-01-31,2028-01-31,2028-02-28,1,90,1:30,19.20\r\n"
              "2028-02-29,2028-02-29,2028-03-30,2,50,0:50,10.67\r\n"
              "total,,,4,140,2:20,29.82\r\n");
    EXPECT_EQ(json(report),
              "{\n"
              "  \"by\": \"month\",\n"
              "  \"periods\": [\n"
              "    {\"period\": \"2027-12-31\", \"from\": \"2027-12-31\", \"to\": \"2028-01-30\", \"entries\": 1, "
              "\"minutes\": 0, \"time\": \"0:00\", \"cost\": -0.05},\n"
              "    {\"period\": \"2028-01-31\", \"from\": \"2028-01-31\", \"to\": \"2028-02-28\", \"entries\": 1, "
              "\"minutes\": 90, \"time\": \"1:30\", \"cost\": 19.20},\n"
              "    {\"period\": \"2028-02-29\", \"from\": \"2028-02-29\", \"to\": \"2028-03-30\", \"entries\": 2, "
              "\"minutes\": 50, \"time\": \"0:50\", \"cost\": 10.67}\n"
              "  ],\n"
              "  \"total\": {\"entries\": 4, \"minutes\": 140, \"time\": \"2:20\", \"cost\": 29.82}\n"
              "}\n");
    EXPECT_EQ(total(report), "29.82\n");
}

// Calendar months, years and days keep their names; each period's bounds
// are its first and last day.
TEST(ReportFormats, CalendarPeriods) {
    struct Case {
        ReportPeriod by;
        const char* line;
    } cases[] = {
        {ReportPeriod::year, "2028,2028-01-01,2028-12-31,1,6000,100:00,1.00\r\n"},
        {ReportPeriod::month, "2028-02,2028-02-01,2028-02-29,1,6000,100:00,1.00\r\n"},
        {ReportPeriod::day, "2028-02-29,2028-02-29,2028-02-29,1,6000,100:00,1.00\r\n"},
    };
    for (const Case& c : cases) {
        LogReport report;
        report.by = c.by;
        addToReport(report, 2028, 2, 29, 6000, 100);
        const std::string text = csv(report);
        const std::size_t header = text.find('\n') + 1;
        EXPECT_EQ(text.substr(header, text.find('\n', header) + 1 - header), c.line);
    }
}

// No entries: the header and a total of nothing, an empty array, 0.00.
TEST(ReportFormats, NoEntries) {
    LogReport report;
    EXPECT_EQ(csv(report), "period,from,to,entries,minutes,time,cost\r\ntotal,,,0,0,0:00,0.00\r\n");
    EXPECT_EQ(json(report),
              "{\n"
              "  \"by\": \"month\",\n"
              "  \"periods\": [],\n"
              "  \"total\": {\"entries\": 0, \"minutes\": 0, \"time\": \"0:00\", \"cost\": 0.00}\n"
              "}\n");
    EXPECT_EQ(total(report), "0.00\n");
}

}  // namespace

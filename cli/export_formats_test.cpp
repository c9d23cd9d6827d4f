#include "cli/export_formats.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/example_log_entries.h"
#include "testing/row_named.h"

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

std::string exported(std::string_view name, const std::vector<Exported>& entries, const char* account = "",
                     const char* against = "") {
    const ExportFormat& format = rowNamed(exportFormats, name);
    ExportSettings settings = exportSettingsOf(format, account, against);
    TextOutput out{{}, 0, -1};
    putExportStart(out, settings);
    bool first = true;
    // The timeclock's accounts put in once all are written, as a part of
    // the log's are.
    TimeclockAccounts accounts;
    std::vector<std::size_t> ends;
    std::vector<int> numbers;
    const std::size_t from = out.used;
    for (const Exported& e : entries) {
        putExportEntry(out, settings, e.entry, e.month, e.cents, first);
        first = false;
        ends.push_back(out.used);
        numbers.push_back(timeclockAccount(accounts, e.entry, e.month));
    }
    if (format.sessions) putTimeclockAccounts(out, settings, from, ends.data(), numbers.data(), ends.size());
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
    EXPECT_EQ(exported("csv", fixture),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,14:05,FRI,1,30,12.50,0.30,19.20\r\n"
              "2026-12-20,23:50,SUN,1,30,12.50,0.30,19.20\r\n"
              "2026-12-31,23:00,THU,1,75,12.50,0.30,28.80\r\n"
              "2024-02-28,23:59,MON,99,99,0.125,0.00,12.62\r\n");
    // A name typed by hand into the log is quoted as RFC 4180 asks.
    EXPECT_EQ(exported("csv", {{entryAt("a\"b", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\"a\"\"b\",0,5,12.50,0.30,1.07\r\n");
    EXPECT_EQ(exported("csv", {{entryAt("A,B", "JAN", 1992, 3, 1, 2, 0, 5, -2, 1e-3), 1, -21}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\"A,B\",0,5,-2.00,0.001,-0.21\r\n");
    // Bytes past ASCII as the screen shows them, code page 437 (0xe9 is Θ,
    // 0xff a no-break space), in UTF-8; control characters as they are.
    EXPECT_EQ(exported("csv", {{entryAt("\xe9T\xff", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\u0398T\u00a0,0,5,12.50,0.30,1.07\r\n");
    EXPECT_EQ(exported("csv", {{entryAt("\x01\x7f\x80", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n"
              "1992-01-03,01:02,\x01\x7f\u00c7,0,5,12.50,0.30,1.07\r\n");
}

TEST(LogExport, Json) {
    EXPECT_EQ(exported("json", {}), "[]\n");
    EXPECT_EQ(exported("json", {fixture[0], fixture[3]}),
              "[\n"
              "  {\"start\": \"1992-01-03T14:05\", \"weekday\": \"FRI\", \"minutes\": 90, \"hourly_rate\": 12.5, "
              "\"surcharge_rate\": 0.3, \"cost\": 19.20},\n"
              "  {\"start\": \"2024-02-28T23:59\", \"weekday\": \"MON\", \"minutes\": 6039, \"hourly_rate\": 0.125, "
              "\"surcharge_rate\": 0, \"cost\": 12.62}\n"
              "]\n");
    std::string odd = exported("json", {{entryAt("\"\\\x01", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}});
    EXPECT_NE(odd.find("\"weekday\": \"\\\"\\\\\\u0001\""), std::string::npos) << odd;
    // Past ASCII as on screen, code page 437 in UTF-8 (0xb0 is a light shade).
    odd = exported("json", {{entryAt("\xe9\x7f\xb0", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}});
    EXPECT_NE(odd.find("\"weekday\": \"\u0398\\u007f\u2591\""), std::string::npos) << odd;
}

// The declarations that strict readers want come first, with no entry too.
TEST(LogExport, Journal) {
    const std::string declarations = "account expenses:online\n"
                                     "account liabilities:service\n"
                                     "commodity $\n"
                                     "    format $1000.00\n"
                                     "\n";
    EXPECT_EQ(exported("journal", {}), declarations);
    EXPECT_EQ(exported("journal", {fixture[0], fixture[2]}),
              declarations +
              "1992-01-03 * FRI 14:05 on line 1:30\n"
              "    expenses:online  $19.20\n"
              "    liabilities:service\n"
              "\n"
              "2026-12-31 * THU 23:00 on line 2:15\n"
              "    expenses:online  $28.80\n"
              "    liabilities:service\n"
              "\n");
    EXPECT_EQ(exported("journal", {{fixture[0].entry, 1, -5}}, "assets:isp account", "income"),
              "account assets:isp account\n"
              "account income\n"
              "commodity $\n"
              "    format $1000.00\n"
              "\n"
              "1992-01-03 * FRI 14:05 on line 1:30\n"
              "    assets:isp account  $-0.05\n"
              "    income\n"
              "\n");
    // One account on both sides is declared once.
    EXPECT_EQ(exported("journal", {}, "e", "e"), "account e\ncommodity $\n    format $1000.00\n\n");
    // A name damaged by hand: what would break the line becomes '?', a byte
    // past ASCII the code page 437 character the screen shows (0xe9 is Θ,
    // 0x80 Ç).
    EXPECT_EQ(exported("journal", {{entryAt("\xe9\x01Y", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              declarations +
              "1992-01-03 * \u0398?Y 01:02 on line 0:05\n"
              "    expenses:online  $1.07\n"
              "    liabilities:service\n"
              "\n");
    EXPECT_EQ(exported("timeclock", {{entryAt("S\x80\x7f", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "i 1992/01/03 01:02:00 online:service  S\u00c7? 0:05\no 1992/01/03 01:07:00 online:service\n");
}

// The out line is the stamp plus the time on line: the next day past
// midnight, the next year past the last of December, and 100:39 after 23:59
// on 28 February of a leap year is 4 March, past the 29th. That last entry
// is out of log order, so on an account of its own.
TEST(LogExport, Timeclock) {
    EXPECT_EQ(exported("timeclock", fixture),
              "i 1992/01/03 14:05:00 online:service  FRI 1:30\n"
              "o 1992/01/03 15:35:00 online:service\n"
              "i 2026/12/20 23:50:00 online:service  SUN 1:30\n"
              "o 2026/12/21 01:20:00 online:service\n"
              "i 2026/12/31 23:00:00 online:service  THU 2:15\n"
              "o 2027/01/01 01:15:00 online:service\n"
              "i 2024/02/28 23:59:00 online:service:2  MON 100:39\n"
              "o 2024/03/04 04:38:00 online:service:2\n");
    EXPECT_EQ(exported("timeclock", {fixture[0]}, "work"),
              "i 1992/01/03 14:05:00 work  FRI 1:30\no 1992/01/03 15:35:00 work\n");
    // Two entries of one run: the second session is open beside the first.
    EXPECT_EQ(exported("timeclock", {fixture[0], fixture[0]}, "work"),
              "i 1992/01/03 14:05:00 work  FRI 1:30\no 1992/01/03 15:35:00 work\n"
              "i 1992/01/03 14:05:00 work:2  FRI 1:30\no 1992/01/03 15:35:00 work:2\n");
}

// Sessions on 3 January 1992 by their stamp and time on line, in log order,
// and the account each is given (1 the account itself, N ACCOUNT:N).
struct Sessions {
    const char* entries;  // "HH:MM+H:MM ..."; "+H:MM" alone repeats the stamp before
    const char* accounts;
};

std::string accountsOf(const char* entries) {
    TimeclockAccounts accounts;
    std::istringstream words(entries);
    std::string word, accountList;
    int hour = 0, minute = 0;
    for (; words >> word;) {
        std::size_t plus = word.find('+');
        if (plus > 0) {
            hour = std::stoi(word.substr(0, 2));
            minute = std::stoi(word.substr(3, 2));
        }
        std::size_t colon = word.find(':', plus);
        LogEntry entry = entryAt("FRI", "JAN", 1992, 3, hour, minute, std::stoi(word.substr(plus + 1, colon - plus - 1)),
                                 std::stoi(word.substr(colon + 1)));
        accountList += (accountList.empty() ? "" : " ") + std::to_string(timeclockAccount(accounts, entry, 1));
    }
    return accountList;
}

TEST(LogExport, TimeclockSessionsOpenAtOnceGoOnAccountsOfTheirOwn) {
    const Sessions cases[] = {
        {"10:00+1:00 11:01+0:30 12:00+0:00", "1 1 1"},
        {"10:00+1:00 +0:30 +0:05", "1 2 3"},
        // The minute one ends is still its own: some hledger versions take
        // an in line before an out line of the same minute.
        {"10:00+1:00 11:00+0:30", "1 2"},
        {"10:00+0:00 +0:00 10:01+0:00", "1 2 1"},
        // The lowest free one again, once its session has ended.
        {"10:00+2:00 +0:30 11:00+0:10 +0:10 12:01+0:05 +0:05", "1 2 2 3 1 2"},
        {"10:00+0:30 +2:00 10:45+1:75", "1 2 1"},
        // Out of log order: an account is free only once all its sessions
        // have ended, so 09:00 goes beside 12:00, which it does not meet.
        {"12:00+0:30 09:00+0:30 12:40+0:10", "1 2 1"},
    };
    for (const Sessions& c : cases) EXPECT_EQ(accountsOf(c.entries), c.accounts) << c.entries;
    // A session open past midnight, until 00:10 on the 4th, is still open
    // at 00:05 on that day.
    TimeclockAccounts accounts;
    EXPECT_EQ(timeclockAccount(accounts, entryAt("FRI", "JAN", 1992, 3, 23, 50, 0, 20), 1), 1);
    EXPECT_EQ(timeclockAccount(accounts, entryAt("SAT", "JAN", 1992, 4, 0, 5, 0, 5), 1), 2);
    EXPECT_EQ(timeclockAccount(accounts, entryAt("SAT", "JAN", 1992, 4, 0, 11, 0, 5), 1), 1);
}

// A run of many entries takes as many accounts; those that end first are
// the ones taken again, lowest first.
TEST(LogExport, TimeclockManyAccountsAtOnce) {
    TimeclockAccounts accounts;
    for (int i = 1; i <= 1000; ++i) {
        int minutes = i == 5 || i == 700 || i == 13 ? 30 : 120;
        ASSERT_EQ(timeclockAccount(accounts, entryAt("FRI", "JAN", 1992, 3, 10, 0, 0, minutes), 1), i);
    }
    for (int expected : {5, 13, 700, 1001, 1002})
        EXPECT_EQ(timeclockAccount(accounts, entryAt("FRI", "JAN", 1992, 3, 11, 0, 0, 5), 1), expected);
    EXPECT_EQ(timeclockAccount(accounts, entryAt("FRI", "JAN", 1992, 3, 12, 1, 0, 5), 1), 1);
}

}  // namespace

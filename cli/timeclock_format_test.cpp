#include "cli/timeclock_format.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/format_cases.h"

namespace {

// The out line is the stamp plus the time on line: the next day past
// midnight, the next year past the last of December, and 100:39 after 23:59
// on 28 February of a leap year is 4 March, past the 29th. That last entry
// is out of log order, so on an account of its own.
TEST(LogExport, Timeclock) {
    EXPECT_EQ(exported("timeclock", exampleExports),
              "i 1992/01/03 14:05:00 online:service  FRI 1:30\n"
              "o 1992/01/03 15:35:00 online:service\n"
              "i 2026/12/20 23:50:00 online:service  SUN 1:30\n"
              "o 2026/12/21 01:20:00 online:service\n"
              "i 2026/12/31 23:00:00 online:service  THU 2:15\n"
              "o 2027/01/01 01:15:00 online:service\n"
              "i 2024/02/28 23:59:00 online:service:2  MON 100:39\n"
              "o 2024/03/04 04:38:00 online:service:2\n");
    EXPECT_EQ(exported("timeclock", {exampleExports[0]}, "work"),
              "i 1992/01/03 14:05:00 work  FRI 1:30\no 1992/01/03 15:35:00 work\n");
    // Two entries of one run: the second session is open beside the first.
    EXPECT_EQ(exported("timeclock", {exampleExports[0], exampleExports[0]}, "work"),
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

// Every form of an i or o line that hledger reads, with comments, blank
// lines and CR LF between them.
TEST(Timeclock, ReadsWhatHledgerReads) {
    Reading r = reading("timeclock",
                        "\xef\xbb\xbf; a comment\r\n"
                        "# another\n"
                        "* and another\n"
                        "   ; indented\n"
                        "\n"
                        "  \t\n"
                        "i 2026/12/20 21:15:00 online:service  SUN 1:30\r\n"
                        "o 2026/12/20 22:45:00\r\n"
                        "i\t2026-1-2\t09:15\n"
                        "o 2026-01-02 10:45 some:account  and words\n"
                        "i 2026.03.04 23:30:40+0100 acc\n"
                        "o 2026.03.05 01:15:10-0500\n");
    ASSERT_TRUE(r.read) << r.problem.at << ": " << r.problem.what;
    EXPECT_EQ(r.lines, (std::vector<std::string>{
                           lineAt({.weekday = "SUN", .day = 20, .month = "DEC", .year = 2026, .hour = 21, .minute = 15, .hoursOnLine = 1, .minutesOnLine = 30}),
                           lineAt({.weekday = "FRI", .day = 2, .month = "JAN", .year = 2026, .hour = 9, .minute = 15, .hoursOnLine = 1, .minutesOnLine = 30}),
                           // Past midnight, one entry stamped at its start; 1:44:30 rounds up.
                           lineAt({.weekday = "WED", .day = 4, .month = "MAR", .year = 2026, .hour = 23, .minute = 30, .hoursOnLine = 1, .minutesOnLine = 45}),
                       }));
    EXPECT_TRUE(r.stillOpen.empty());
}

// An i without its o: the last one of the file, or one followed by another i.
TEST(Timeclock, SkipsAnIWithoutItsO) {
    Reading r = reading("timeclock",
                        "i 2026/12/20 21:15 a\n"
                        "i 2026/12/20 21:30 b\n"
                        "o 2026/12/20 22:00\n"
                        "; between\n"
                        "i 2026/12/21 09:00 c\n");
    ASSERT_TRUE(r.read) << r.problem.what;
    EXPECT_EQ(r.lines, (std::vector<std::string>{lineAt(
                           {.weekday = "SUN", .day = 20, .month = "DEC", .year = 2026, .hour = 21, .minute = 30, .hoursOnLine = 0, .minutesOnLine = 30})}));
    EXPECT_EQ(r.stillOpen, (std::vector<long>{1, 5}));
    r = reading("timeclock", "");
    EXPECT_TRUE(r.read);
    EXPECT_TRUE(r.lines.empty());
}

TEST(Timeclock, NamesTheLineAtFault) {
    const Refusal cases[] = {
        {"; fine\no 2026/12/20 22:45\n", 2, "an o without an i before it"},
        {"i 2026/12/20 21:15\no 2026/12/20 22:45\no 2026/12/20 22:50\n", 3, "an o without an i before it"},
        {"b 2026/12/20 21:15 3600\n", 1, "not an i or o line, a comment or a blank line"},
        {"O 2026/12/20 21:15\n", 1, "not an i or o line, a comment or a blank line"},
        {"  i 2026/12/20 21:15\n", 1, "not an i or o line, a comment or a blank line"},
        {"i2026/12/20 21:15\n", 1, "not an i or o line, a comment or a blank line"},
        {"i\n", 1, "not an i or o line, a comment or a blank line"},
        {"i 2026/02/30 21:15\n", 1, "a date the calendar lacks: '2026/02/30'"},
        {"i 2026/13/01 21:15\n", 1, "a date the calendar lacks: '2026/13/01'"},
        {"i 12/20 21:15\n", 1, "a date without its year: '12/20'"},
        {"i 26/12/20 21:15\n", 1, "a year of other than four digits: '26/12/20'"},
        {"i 1899/12/31 21:15\n", 1, "a year before 1900: '1899/12/31'"},
        {"i 2026/12-20 21:15\n", 1, "not a date (YYYY/MM/DD): '2026/12-20'"},
        {"i 2026/12/20\n", 1, "not a time of day (HH:MM or HH:MM:SS): ''"},
        {"i 2026/12/20 9:15\n", 1, "not a time of day (HH:MM or HH:MM:SS): '9:15'"},
        {"i 2026/12/20 21:15:30.5\n", 1, "not a time of day (HH:MM or HH:MM:SS): '21:15:30.5'"},
        {"i 2026/12/20 24:00\n", 1, "not a time of day (HH:MM or HH:MM:SS): '24:00'"},
        {"i 2026/12/20 21:15:60\n", 1, "not a time of day (HH:MM or HH:MM:SS): '21:15:60'"},
        {"i 2026/12/20 21:15acc\n", 1, "not a time of day (HH:MM or HH:MM:SS): '21:15acc'"},
        {"i 2026/12/20 21:15\no 2026/12/20 21:14\n", 2, "an end before its start"},
        {"i 2026/12/01 00:00\no 2026/12/05 04:00\n", 2, "an interval of 100 hours or more"},
    };
    expectRefusals("timeclock", cases);
}

}  // namespace

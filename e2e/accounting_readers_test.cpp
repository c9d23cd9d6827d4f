// Real readers of what the command line exports: hledger and ledger read the
// journal (strictly too), hledger the timeclock file, Python's csv and json
// modules the CSV and the JSON, and each must give the monthly figures of
// `marlek report`.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "testing/scratch_directory.h"

namespace {

struct MonthFigures {
    long entries = 0;
    long minutes = 0;
    std::string cost;  // as the report prints it
};

// The report's rows by period, the total row under "total".
std::map<std::string, MonthFigures> reportRows(const std::string& text) {
    std::map<std::string, MonthFigures> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string period, time;
        MonthFigures figures;
        fields >> period >> figures.entries >> time >> figures.cost;
        figures.minutes = std::stol(time.substr(0, time.find(':'))) * 60 + std::stol(time.substr(time.find(':') + 1));
        rows[period] = figures;
    }
    return rows;
}

std::vector<std::string> csvCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) {
            cells.push_back(cell);
            cell.clear();
        } else if (c != '\r') {
            cell += c;
        }
    }
    cells.push_back(cell);
    return cells;
}

// An hledger -O csv table: the cells of the row of account, by column title.
std::map<std::string, std::string> hledgerRow(const std::string& csv, const std::string& account) {
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> titles = csvCells(line);
    while (std::getline(lines, line)) {
        std::vector<std::string> cells = csvCells(line);
        if (cells.empty() || cells[0] != account) continue;
        std::map<std::string, std::string> row;
        for (std::size_t i = 1; i < cells.size() && i < titles.size(); ++i) row[titles[i]] = cells[i];
        return row;
    }
    return {};
}

std::string withoutMoneySigns(std::string amount) {
    std::string plain;
    for (char c : amount)
        if (c != '$' && c != ',' && c != ' ') plain += c;
    return plain;
}

CommandResult reader(const std::vector<std::string>& arguments, const std::string& input) {
    CommandRun run;
    run.arguments = arguments;
    run.input = input;
    return runCommand(run);
}

// Some thousands of entries over five years in date order, at rates that
// round every way, times on line up to 5:59 and some typed as 1:75, some
// past midnight (never past a month's end, where hledger would count the
// hours in the next month). Many overlap the one before, and now and then
// one run records several at its stamp. A few weekdays were edited by hand
// to bytes past ASCII, which the exports give as the screen shows them.
struct GeneratedLog {
    std::string bytes;
    std::string fields;  // date,time,weekday,hours,minutes of each entry, one a line, in UTF-8
    long entries = 0;
};

// Code page 437's 0x8e, 0x94 and 0xe9.
const char* const editedWeekday = "\x8e\x94\xe9";
const char* const editedWeekdayShown = "\u00c4\u00f6\u0398";

GeneratedLog generateLog() {
    using namespace std::chrono;
    static const char* const weekdays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const double hourlyRates[] = {12.5, 2.5, 9.99, 0.75, 1.23, 3.333};
    const double surcharges[] = {0.3, 0, 0.05, 0.125, 0.01};
    std::mt19937 random(20261224);
    GeneratedLog log;
    for (sys_days day = sys_days{2022y / January / 1}; day < sys_days{2027y / January / 1}; day += days{1}) {
        year_month_day date{day};
        int count = static_cast<int>(random() % 5);
        int hour = static_cast<int>(random() % 6);
        int minute = 0;
        for (int i = 0; i < count; ++i) {
            if (i == 0 || random() % 4 != 0) {
                if (i > 0) hour = std::min(23, hour + 1 + static_cast<int>(random() % 8));
                minute = static_cast<int>(random() % 60);
            }
            int hours = static_cast<int>(random() % 6);
            int minutes = random() % 10 == 0 ? 60 + static_cast<int>(random() % 40) : static_cast<int>(random() % 60);
            bool lastDay = date.day() == year_month_day_last{date.year() / date.month() / last}.day();
            int end = hour * 60 + minute + hours * 60 + minutes;
            if (lastDay && end >= 24 * 60) continue;
            double hourly = hourlyRates[random() % 6];
            double surcharge = surcharges[random() % 5];
            int monthNumber = static_cast<int>(static_cast<unsigned>(date.month()));
            int dayNumber = static_cast<int>(static_cast<unsigned>(date.day()));
            const bool edited = log.entries % 97 == 0;
            const char* weekdayName = edited ? editedWeekday : weekdays[std::chrono::weekday{day}.c_encoding()];
            char line[160];
            std::snprintf(line, sizeof line, "%s%s%d %d %d %d %d %d  %.10E  %.10E\r\n", weekdayName,
                          months[monthNumber - 1], hour, minute, dayNumber, static_cast<int>(date.year()), hours,
                          minutes, hourly, surcharge);
            log.bytes += line;
            std::snprintf(line, sizeof line, "%04d-%02d-%02d,%02d:%02d,%s,%d,%d\n", static_cast<int>(date.year()),
                          monthNumber, dayNumber, hour, minute, edited ? editedWeekdayShown : weekdayName, hours,
                          minutes);
            log.fields += line;
            ++log.entries;
        }
    }
    return log;
}

class AccountingReaders : public testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = new TempDir;
        log = new GeneratedLog(generateLog());
        putFile(directory->path + "/MARLEK.DAT", log->bytes);
        CommandResult report = runMarlek(directory->path, {"report"});
        ASSERT_EQ(report.status, 0) << report.err;
        rows = new std::map<std::string, MonthFigures>(reportRows(report.out));
    }
    static void TearDownTestSuite() {
        delete rows;
        delete log;
        delete directory;
    }
    static std::string exported(const char* format, const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments = {"export", "--format", format};
        arguments.insert(arguments.end(), options.begin(), options.end());
        CommandResult result = runMarlek(directory->path, arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    }
    static TempDir* directory;
    static GeneratedLog* log;
    static std::map<std::string, MonthFigures>* rows;
};

TempDir* AccountingReaders::directory = nullptr;
GeneratedLog* AccountingReaders::log = nullptr;
std::map<std::string, MonthFigures>* AccountingReaders::rows = nullptr;

TEST_F(AccountingReaders, TheReportCoversEveryMonth) {
    EXPECT_GT(log->entries, 3000);
    EXPECT_EQ(rows->size(), 5u * 12u + 1u);
    EXPECT_EQ(rows->at("total").entries, log->entries);
}

TEST_F(AccountingReaders, HledgerBalancesTheJournalToTheReportsMonths) {
    CommandResult balance =
        reader({"hledger", "-f", "-", "balance", "-M", "expenses:online", "-O", "csv"}, exported("journal"));
    ASSERT_EQ(balance.status, 0) << balance.err;
    std::map<std::string, std::string> months = hledgerRow(balance.out, "expenses:online");
    ASSERT_EQ(months.size(), 5u * 12u) << balance.out;
    for (const auto& [month, amount] : months) {
        ASSERT_TRUE(rows->count(month)) << month;
        EXPECT_EQ(withoutMoneySigns(amount), rows->at(month).cost) << month;
    }
    CommandResult total = reader({"hledger", "-f", "-", "balance", "-O", "csv"}, exported("journal"));
    EXPECT_EQ(withoutMoneySigns(hledgerRow(total.out, "expenses:online")["balance"]), rows->at("total").cost);
    EXPECT_EQ(withoutMoneySigns(hledgerRow(total.out, "liabilities:service")["balance"]),
              "-" + rows->at("total").cost);
}

// hledger's check --strict and ledger's --pedantic refuse an account or a
// commodity not declared, and ledger's --strict warns of one: the journal
// declares its own, for other accounts too, and with no entry to follow.
TEST_F(AccountingReaders, StrictReadersTakeTheJournal) {
    TempDir noLog;
    CommandResult empty = runMarlek(noLog.path, {"export", "--format", "journal"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    const std::pair<const char*, std::string> journals[] = {
        {"the log", exported("journal")},
        {"other accounts", exported("journal", {"--account", "assets:isp account", "--against", "income:resold"})},
        {"no log", empty.out},
    };
    for (const auto& [what, journal] : journals) {
        CommandResult hledger = reader({"hledger", "-f", "-", "check", "--strict"}, journal);
        EXPECT_EQ(hledger.status, 0) << what << "\n" << hledger.err;
        CommandResult pedantic = reader({"ledger", "-f", "-", "--pedantic", "balance"}, journal);
        EXPECT_EQ(pedantic.status, 0) << what << "\n" << pedantic.err;
        CommandResult strict = reader({"ledger", "-f", "-", "--strict", "balance"}, journal);
        EXPECT_EQ(strict.status, 0) << what;
        EXPECT_EQ(strict.err, "") << what;
    }
    // The checks do look: the entries without the declarations fail them.
    const std::string journal = exported("journal");
    const std::string undeclared = journal.substr(journal.find("\n\n") + 2);
    EXPECT_NE(reader({"hledger", "-f", "-", "check", "--strict"}, undeclared).status, 0);
    EXPECT_NE(reader({"ledger", "-f", "-", "--pedantic", "balance"}, undeclared).status, 0);
    EXPECT_NE(reader({"ledger", "-f", "-", "--strict", "balance"}, undeclared).err, "");
}

// A weekday edited by hand to bytes past ASCII reaches the readers as the
// screen shows it, in UTF-8.
TEST_F(AccountingReaders, ReadersShowBytesPastAsciiAsTheScreenDoes) {
    const std::string shown = std::string(editedWeekdayShown) + " ";
    CommandResult hledger = reader({"hledger", "-f", "-", "print", "-O", "csv"}, exported("journal"));
    ASSERT_EQ(hledger.status, 0) << hledger.err;
    EXPECT_NE(hledger.out.find(shown), std::string::npos);
    CommandResult ledger = reader({"ledger", "-f", "-", "csv"}, exported("journal"));
    ASSERT_EQ(ledger.status, 0) << ledger.err;
    EXPECT_NE(ledger.out.find(shown), std::string::npos);
    CommandResult timeclock = reader({"hledger", "-f", "timeclock:-", "print"}, exported("timeclock"));
    ASSERT_EQ(timeclock.status, 0) << timeclock.err;
    EXPECT_NE(timeclock.out.find(shown), std::string::npos);
}

TEST_F(AccountingReaders, LedgerRegistersTheJournalToTheReportsMonths) {
    CommandResult monthly = reader({"ledger", "-f", "-", "--monthly", "register", "expenses:online", "--format",
                                    "%(format_date(date, \"%Y-%m\")) %(display_amount)\n"},
                                   exported("journal"));
    ASSERT_EQ(monthly.status, 0) << monthly.err;
    std::istringstream lines(monthly.out);
    std::string month, amount;
    std::size_t seen = 0;
    while (lines >> month >> amount) {
        ASSERT_TRUE(rows->count(month)) << month;
        EXPECT_EQ(withoutMoneySigns(amount), rows->at(month).cost) << month;
        ++seen;
    }
    EXPECT_EQ(seen, 5u * 12u);
    CommandResult balance = reader({"ledger", "-f", "-", "balance", "expenses"}, exported("journal"));
    ASSERT_EQ(balance.status, 0) << balance.err;
    std::istringstream words(balance.out);
    words >> amount;
    EXPECT_EQ(withoutMoneySigns(amount), rows->at("total").cost) << balance.out;
}

// hledger 1.25 rounds each session, split at midnight, to hundredths of an
// hour (0:07 is 0.12h, three of them 0.36h), so its month is the sum of each
// entry's hours so rounded; that is within a hundredth an entry of the
// report's time. Sessions open beside others are on sub-accounts, which the
// account's totals take in.
TEST_F(AccountingReaders, HledgerTimesTheTimeclockToTheReportsHours) {
    CommandResult balance = reader({"hledger", "-f", "timeclock:-", "balance", "-M", "--depth", "2", "-O", "csv"},
                                   exported("timeclock"));
    ASSERT_EQ(balance.status, 0) << balance.err;
    std::map<std::string, long> sessionHundredths;
    std::istringstream fields(log->fields);
    std::string line;
    while (std::getline(fields, line)) {
        std::vector<std::string> cells = csvCells(line);
        long minutes = std::stol(cells[3]) * 60 + std::stol(cells[4]);
        long start = std::stol(cells[1].substr(0, 2)) * 60 + std::stol(cells[1].substr(3, 2));
        // A session past midnight is a posting a day, each rounded.
        for (long part; minutes > 0; minutes -= part, start = 0) {
            part = std::min(minutes, 24 * 60 - start);
            sessionHundredths[cells[0].substr(0, 7)] += (part * 100 * 2 + 60) / 120;
        }
    }
    std::map<std::string, std::string> months = hledgerRow(balance.out, "online:service");
    ASSERT_EQ(months.size(), 5u * 12u) << balance.out;
    for (const auto& [month, hours] : months) {
        ASSERT_TRUE(rows->count(month)) << month;
        long hundredths = sessionHundredths[month];
        char expected[32];
        std::snprintf(expected, sizeof expected, "%ld.%02ldh", hundredths / 100, hundredths % 100);
        EXPECT_EQ(hours, expected) << month;
        const MonthFigures& figures = rows->at(month);
        EXPECT_LE(std::abs(hundredths * 60 - figures.minutes * 100), figures.entries * 60) << month;
    }
}

// The minute from 1970 of a timeclock line: "i 2026/11/28 21:15:00 ...".
long timeclockMinute(const std::string& line) {
    using namespace std::chrono;
    const sys_days day{year{std::stoi(line.substr(2, 4))} / std::stoi(line.substr(7, 2)) / std::stoi(line.substr(10, 2))};
    return static_cast<long>(day.time_since_epoch().count()) * 24 * 60 + std::stol(line.substr(13, 2)) * 60 +
           std::stol(line.substr(16, 2));
}

// hledger 1.43 and later refuse a timeclock file with two sessions open at
// once on one account (and some of them a session that starts in the minute
// another ends): each account's sessions, whatever their order in the file,
// are apart, and each o line names the account of its i line.
TEST_F(AccountingReaders, NoTwoTimeclockSessionsOnOneAccountAreOpenAtOnce) {
    std::istringstream lines(exported("timeclock"));
    std::map<std::string, std::vector<std::pair<long, long>>> sessions;
    long count = 0;
    for (std::string in, out; std::getline(lines, in);) {
        ASSERT_TRUE(std::getline(lines, out)) << in;
        ASSERT_EQ(in.substr(0, 2), "i ") << in;
        ASSERT_EQ(out.substr(0, 2), "o ") << out;
        const std::string account = in.substr(22, in.find("  ", 22) - 22);
        ASSERT_EQ(out.substr(22), account) << in << "\n" << out;
        sessions[account].push_back({timeclockMinute(in), timeclockMinute(out)});
        ++count;
    }
    EXPECT_EQ(count, log->entries);
    // The log has sessions open beside others, and runs of several entries.
    EXPECT_GE(sessions.size(), 3u);
    EXPECT_EQ(sessions.begin()->first, "online:service");
    for (auto& [account, times] : sessions) {
        ASSERT_TRUE(account == "online:service" || account.rfind("online:service:", 0) == 0) << account;
        std::sort(times.begin(), times.end());
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_LT(times[i - 1].second, times[i].first) << account << " session " << i;
    }
}

// Python reads the CSV and the JSON with its own modules; they must agree
// entry by entry with each other and with the log, and month by month with
// the report.
TEST_F(AccountingReaders, PythonReadsTheCsvAndTheJsonToTheSameValues) {
    putFile(directory->path + "/export.csv", exported("csv"));
    putFile(directory->path + "/export.json", exported("json"));
    putFile(directory->path + "/fields.txt", log->fields);
    const char* script = R"(
import csv, json, sys
from collections import defaultdict
from decimal import Decimal
with open('export.csv', newline='', encoding='utf-8') as f:
    rows = list(csv.DictReader(f))
with open('export.json', encoding='utf-8') as f:
    objects = json.load(f, parse_float=Decimal)
fields = open('fields.txt', encoding='utf-8').read().splitlines()
assert len(rows) == len(objects) == len(fields), (len(rows), len(objects), len(fields))
months = defaultdict(lambda: [0, 0, Decimal(0)])
for row, obj, line in zip(rows, objects, fields):
    assert ','.join([row['date'], row['time'], row['weekday'], row['hours'], row['minutes']]) == line, (row, line)
    assert obj['start'] == row['date'] + 'T' + row['time'], (obj, row)
    assert obj['weekday'] == row['weekday'], (obj, row)
    assert obj['minutes'] == int(row['hours']) * 60 + int(row['minutes']), (obj, row)
    assert Decimal(row['hourly_rate']) == obj['hourly_rate'] and Decimal(row['surcharge_rate']) == obj['surcharge_rate'], (obj, row)
    assert Decimal(row['cost']) == obj['cost'] and obj['cost'] == obj['cost'].quantize(Decimal('0.01')), (obj, row)
    month = months[row['date'][:7]]
    month[0] += 1
    month[1] += obj['minutes']
    month[2] += Decimal(row['cost'])
for name in sorted(months):
    count, minutes, cost = months[name]
    print(name, count, minutes, cost)
)";
    CommandRun run;
    run.arguments = {"/usr/bin/python3", "-c", script};
    run.directory = directory->path;
    CommandResult result = runCommand(run);
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::string month, cost;
    long entries = 0, minutes = 0;
    std::size_t seen = 0;
    while (lines >> month >> entries >> minutes >> cost) {
        ASSERT_TRUE(rows->count(month)) << month;
        EXPECT_EQ(entries, rows->at(month).entries) << month;
        EXPECT_EQ(minutes, rows->at(month).minutes) << month;
        EXPECT_EQ(cost, rows->at(month).cost) << month;
        ++seen;
    }
    EXPECT_EQ(seen, 5u * 12u);
}

// The report's CSV of billing months read by Python's csv module and by
// sqlite3, beside the export's entries: every period holds exactly the
// entries stamped from its first day to its last, the months follow one
// another without a gap, and the total line adds them up.
TEST_F(AccountingReaders, SqliteCountsTheBillingMonthsOfTheCsvFromTheEntries) {
    CommandResult report = runMarlek(directory->path, {"report", "--month-starts", "31", "--format", "csv"});
    ASSERT_EQ(report.status, 0) << report.err;
    putFile(directory->path + "/report.csv", report.out);
    putFile(directory->path + "/export.csv", exported("csv"));
    const char* python = R"(
import csv
from decimal import Decimal
with open('report.csv', newline='', encoding='utf-8') as f:
    reader = csv.reader(f)
    header = next(reader)
    rows = list(reader)
assert header == ['period', 'from', 'to', 'entries', 'minutes', 'time', 'cost'], header
*periods, total = rows
assert total[:3] == ['total', '', ''], total
assert int(total[3]) == sum(int(p[3]) for p in periods)
assert int(total[4]) == sum(int(p[4]) for p in periods)
assert Decimal(total[6]) == sum(Decimal(p[6]) for p in periods)
for p in periods:
    assert p[0] == p[1], p
    hours, minutes = p[5].split(':')
    assert int(hours) * 60 + int(minutes) == int(p[4]), p
print(len(periods), total[3], total[6])
)";
    CommandRun run;
    run.arguments = {"/usr/bin/python3", "-c", python};
    run.directory = directory->path;
    CommandResult read = runCommand(run);
    ASSERT_EQ(read.status, 0) << read.err;
    // From 2021-12-31 (holding 2022's first days) on; 2026-12-31 has no entry.
    EXPECT_EQ(read.out, "60 " + std::to_string(log->entries) + " " + rows->at("total").cost + "\n");
    // Costs compared in cents, as whole numbers.
    const char* sql = R"(
.import --csv report.csv report
.import --csv export.csv entries
DELETE FROM report WHERE period = 'total';
SELECT count(*) FROM report;
SELECT count(*) FROM report AS r WHERE r.entries + 0 != (SELECT count(*) FROM entries WHERE date BETWEEN r."from" AND r."to")
   OR r.minutes + 0 != (SELECT coalesce(sum(hours * 60 + minutes), 0) FROM entries WHERE date BETWEEN r."from" AND r."to")
   OR CAST(round(r.cost * 100) AS INTEGER) !=
      (SELECT sum(CAST(round(cost * 100) AS INTEGER)) FROM entries WHERE date BETWEEN r."from" AND r."to");
SELECT count(*) FROM report AS a JOIN report AS b ON b."from" = date(a."to", '+1 day');
SELECT count(*) FROM entries WHERE NOT EXISTS (SELECT 1 FROM report WHERE date BETWEEN "from" AND "to");
SELECT substr(period, 9) FROM report WHERE substr(period, 9) != '31' GROUP BY substr(period, 9) ORDER BY 1;
)";
    run.arguments = {"/usr/bin/sqlite3", ":memory:"};
    run.input = sql;
    CommandResult counted = runCommand(run);
    ASSERT_EQ(counted.status, 0) << counted.err;
    // 60 months, none wrong, each but the last followed by the next, no entry
    // left out, and the short months start on their last day.
    EXPECT_EQ(counted.out, "60\n0\n59\n0\n28\n29\n30\n") << counted.err;
}

// The JSON read by jq: the periods are the table's, their costs add up to
// the total, and `--total` prints that total, which hledger's balance of the
// journal export agrees with, for the whole log and for a stretch of it.
TEST_F(AccountingReaders, JqAndHledgerAgreeWithTheReportsTotal) {
    CommandResult json = runMarlek(directory->path, {"report", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    CommandResult jq = reader({"jq", "-r",
                               "(.periods | map(\"\\(.period) \\(.entries) \\(.minutes) \\(.cost * 100 | round)\") | .[]),"
                               " \"sum \\(.periods | map(.cost * 100 | round) | add) \\(.total.cost * 100 | round)\","
                               " \"by \\(.by) \\(.total.entries)\""},
                              json.out);
    ASSERT_EQ(jq.status, 0) << jq.err;
    std::istringstream lines(jq.out);
    std::string period;
    long entries = 0, minutes = 0, cents = 0;
    std::size_t seen = 0;
    for (std::string line; std::getline(lines, line) && line.rfind("sum ", 0) != 0; ++seen) {
        std::istringstream(line) >> period >> entries >> minutes >> cents;
        ASSERT_TRUE(rows->count(period)) << period;
        EXPECT_EQ(entries, rows->at(period).entries) << period;
        EXPECT_EQ(minutes, rows->at(period).minutes) << period;
        EXPECT_EQ(withoutMoneySigns(std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
                                    std::to_string(cents % 100)),
                  rows->at(period).cost)
            << period;
    }
    EXPECT_EQ(seen, 5u * 12u);
    const std::string totalCents = withoutMoneySigns(rows->at("total").cost);
    const std::string centsOnly = totalCents.substr(0, totalCents.find('.')) + totalCents.substr(totalCents.find('.') + 1);
    EXPECT_NE(jq.out.find("sum " + centsOnly + " " + centsOnly + "\n"), std::string::npos) << jq.out;
    EXPECT_NE(jq.out.find("by month " + std::to_string(log->entries) + "\n"), std::string::npos) << jq.out;

    CommandResult total = runMarlek(directory->path, {"report", "--total"});
    ASSERT_EQ(total.status, 0) << total.err;
    EXPECT_EQ(total.out, rows->at("total").cost + "\n");
    CommandResult balance = reader({"hledger", "-f", "-", "balance", "expenses:online", "-O", "csv"}, exported("journal"));
    EXPECT_EQ(withoutMoneySigns(hledgerRow(balance.out, "expenses:online")["balance"]) + "\n", total.out);
    // hledger's end date is the day after the last.
    CommandResult stretch = runMarlek(directory->path, {"report", "--total", "--from", "2023-02-14", "--to", "2024-02-13"});
    ASSERT_EQ(stretch.status, 0) << stretch.err;
    CommandResult part = reader(
        {"hledger", "-f", "-", "balance", "expenses:online", "-b", "2023-02-14", "-e", "2024-02-14", "-O", "csv"},
        exported("journal"));
    EXPECT_EQ(withoutMoneySigns(hledgerRow(part.out, "expenses:online")["balance"]) + "\n", stretch.out);
    CommandResult billing = runMarlek(directory->path, {"report", "--month-starts", "14", "--from", "2023-02-14", "--to", "2024-02-13"});
    ASSERT_EQ(billing.status, 0) << billing.err;
    std::map<std::string, MonthFigures> billed = reportRows(billing.out);
    EXPECT_EQ(billed.size(), 12u + 1u);
    EXPECT_EQ(billed.begin()->first, "2023-02-14");
    EXPECT_EQ(billed.at("total").cost + "\n", stretch.out);
}

}  // namespace

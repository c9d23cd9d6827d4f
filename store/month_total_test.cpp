/*
 * Checks the month's total by writing small logs, reading them back and comparing the result,
 * mostly as its money text. One helper builds log lines with known rates and another writes them
 * as the log and asks for the total, so most tests are a log and the sum worked out by hand. The
 * later tests run both readings over the same log: they must agree on good lines and differ only
 * where another month's line is damaged. Damage ends the program, so those cases are checked by
 * exit code.
 */
#include "store/month_total.h"

#include <gtest/gtest.h>

#include <string>

#include "store/number_forms.h"
#include "testing/scratch_directory_test.h"

namespace {

class MonthTotalTest : public ScratchDirectoryTest {
protected:
    // Each call replaces the log, so a test may ask again with other lines without the earlier
    // ones adding to the sum.
    std::string totalOf(const std::string& log, const char* month = "JAN", std::uint16_t year = 1992) {
        putFile("MARLEK.DAT", log);
        // Starts at a value no log here can give, so a total left unset would show.
        Real total = -1;
        computeMonthTotal(total, month, year);
        return moneyForm(total);
    }
};

// The default rates come to 12.80 an hour together: 1 hour 30 minutes costs 19.20 and 6 minutes
// 1.28.
std::string line(const std::string& weekdayAndMonth, int day, int year, int hours, int minutes,
                 const char* rates = " 1.2500000000E+01  3.0000000000E-01") {
    // The month stands right against the hour, as in JAN10. The CR LF must stay the last two
    // characters, since the line end cases below cut off exactly two.
    return weekdayAndMonth + "10 0 " + std::to_string(day) + " " + std::to_string(year) + " " +
           std::to_string(hours) + " " + std::to_string(minutes) + " " + rates + "\r\n";
}

TEST_F(MonthTotalTest, NoLogGivesZero) {
    Real total = -1;
    computeMonthTotal(total, "JAN", 1992);
    EXPECT_EQ(total, 0);
    // Asking for a total must not create the log.
    EXPECT_FALSE(pathPresent("MARLEK.DAT"));
}

TEST_F(MonthTotalTest, OnlyTheMonthOfThatYearCounts) {
    std::string log = line("WEDJAN", 2, 1991, 1, 30) + line("FRIJAN", 3, 1992, 1, 30) +
                      line("SATFEB", 1, 1992, 2, 0) + line("SUNJAN", 5, 1992, 0, 5);
    // 90 minutes give 19.20 and 5 minutes 1.0667, rounded to 1.07: 20.27 together, without the
    // 1991 entry.
    EXPECT_EQ(totalOf(log), "  20.27");
    EXPECT_EQ(totalOf(log, "FEB"), "  25.60");
    EXPECT_EQ(totalOf(log, "MAR"), "   0.00");
    EXPECT_EQ(totalOf(log, "JAN", 1991), "  19.20");
}

TEST_F(MonthTotalTest, ChargesAreRoundedBeforeTheyAreAdded) {
    // 0.21333 twice: rounded first, 0.42; summed first it would be 0.43 at
    // three such entries (0.64 against 0.63).
    std::string log = line("FRIJAN", 3, 1992, 0, 1) + line("FRIJAN", 3, 1992, 0, 1);
    EXPECT_EQ(totalOf(log), "   0.42");
    EXPECT_EQ(totalOf(log + line("FRIJAN", 3, 1992, 0, 1)), "   0.63");
}

TEST_F(MonthTotalTest, EachEntryAtItsOwnRates) {
    // At these configured rates the two hours would cost 396.00, so 20.00 shows that the line's
    // own rates were taken.
    putFile("MARLEK.CFG", "99\r\n99\r\n\r\n");
    std::string log = line("FRIJAN", 3, 1992, 2, 0, " 1.0000000000E+01  0.0000000000E+00");
    EXPECT_EQ(totalOf(log), "  20.00");
}

TEST_F(MonthTotalTest, EveryLineOfALongLogCounts) {
    std::string log;
    for (int i = 0; i < 400; ++i) log += line("FRIJAN", 3, 1992, 0, 6);
    // 400 entries of 1.28 each.
    EXPECT_EQ(totalOf(log), " 512.00");
}

TEST_F(MonthTotalTest, EmptyAndBlankLogsGiveZero) {
    EXPECT_EQ(totalOf(""), "   0.00");
    EXPECT_EQ(totalOf("\r\n\r\n"), "   0.00");
}

TEST_F(MonthTotalTest, TheLogIsFoundInTheDataDirectory) {
    std::filesystem::create_directory("data");
    putFile("MARLEK.CFG", "12.5\r\n0.3\r\ndata/\r\n");
    // The name is in lower case here, and the log must be found all the same.
    putFile("data/marlek.dat", line("FRIJAN", 3, 1992, 1, 30));
    Real total = 0;
    computeMonthTotal(total, "JAN", 1992);
    EXPECT_EQ(moneyForm(total), "  19.20");
}

TEST_F(MonthTotalTest, ADamagedLineEndsWith106) {
    putFile("MARLEK.DAT", "FRIJAN10 0 3 1992 x 30 12.5 0.3\r\n");
    Real total = 0;
    // The exit happens in a child process, so the test itself goes on.
    EXPECT_EXIT(computeMonthTotal(total, "JAN", 1992), testing::ExitedWithCode(106),
                "Runtime error 106 at readInteger MARLEK\\.DAT\\.");
}

// A status bar's total passes the other months' lines over by their line
// ends: the total is the same for every log the readers take, whatever its
// line ends, Ctrl-Z, tabs, long or short lines.
TEST_F(MonthTotalTest, TheMonthsOwnLinesGiveTheSameTotal) {
    const std::string jan = line("FRIJAN", 3, 1992, 1, 30), feb = line("SATFEB", 1, 1992, 2, 0);
    const std::string lfOnly = jan.substr(0, jan.size() - 2) + "\n";
    const std::string crOnly = feb.substr(0, feb.size() - 2) + "\r";
    std::string blocks;
    for (int i = 0; i < 3000; ++i) blocks += i % 7 == 0 ? jan : feb;
    const struct {
        const char* name;
        std::string log;
    } cases[] = {
        {"CR LF", feb + jan + feb + feb + jan},
        {"LF", feb.substr(0, feb.size() - 2) + "\n" + lfOnly + lfOnly},
        {"a CR alone before the month's line", feb + crOnly + jan + feb},
        {"a CR alone, then the month's line with a LF", feb + crOnly + lfOnly},
        {"a Ctrl-Z ends the log", jan + feb + feb + "\x1a" + jan},
        {"a Ctrl-Z after a line's end", jan + feb + feb.substr(0, feb.size() - 2) + "\r\n\x1a\r\n" + jan},
        {"a tab in another month's line", feb + "SATFEB10\t0 1 1992 2 0  1.2500000000E+01  3.0000000000E-01\r\n" + jan},
        {"short lines and blank ones", feb + "\r\n  \r\n" + jan + "\r\n"},
        {"a long line of another month", feb + feb.substr(0, feb.size() - 2) + std::string(300, ' ') + "\r\n" + jan},
        {"the month of another year", feb + line("WEDJAN", 2, 1991, 1, 30) + jan},
        {"blocks of thousands of lines", blocks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putFile("MARLEK.DAT", c.log);
        // Two different starting values, so that totals left unset by both readings could not pass
        // as equal.
        Real whole = -1, own = -2;
        computeMonthTotal(whole, "JAN", 1992);
        computeMonthTotalOfItsLines(own, "JAN", 1992);
        EXPECT_EQ(moneyForm(own), moneyForm(whole));
        // Two readings that both missed the month would agree at zero.
        EXPECT_NE(whole, 0);
    }
}

TEST_F(MonthTotalTest, TheMonthsOwnLinesLeaveTheOthersUnchecked) {
    putFile("MARLEK.DAT", line("SATFEB", 1, 1992, 2, 0) + "SATFEB10 0 1 1992 x 0 12.5 0.3\r\n" +
                              line("FRIJAN", 3, 1992, 1, 30));
    Real total = 0;
    computeMonthTotalOfItsLines(total, "JAN", 1992);
    EXPECT_EQ(moneyForm(total), "  19.20");
    // The same log read whole meets the damaged February line, which shows that the total above
    // came from passing it over.
    EXPECT_EXIT(computeMonthTotal(total, "JAN", 1992), testing::ExitedWithCode(106), "readInteger");
    // The month's own damaged line is met.
    putFile("MARLEK.DAT", line("SATFEB", 1, 1992, 2, 0) + "FRIJAN10 0 3 1992 x 30 12.5 0.3\r\n");
    EXPECT_EXIT(computeMonthTotalOfItsLines(total, "JAN", 1992), testing::ExitedWithCode(106), "readInteger");
}

}  // namespace

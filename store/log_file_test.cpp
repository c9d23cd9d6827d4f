#include "store/log_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "store/careful_log_reader.h"
#include "store/number_forms.h"
#include "store/text_file.h"
#include "testing/example_log_entries.h"
#include "testing/exponent_form.h"
#include "testing/log_from_the_front.h"
#include "testing/scratch_directory_test.h"

namespace {

const char* exampleLine = "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n";

LogEntry exampleEntry() { return logEntryOf({}); }

void expectSameEntry(const LogEntry& a, const LogEntry& b) {
    EXPECT_EQ(a.weekdayName, b.weekdayName);
    EXPECT_EQ(a.monthName, b.monthName);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.hoursOnLine, b.hoursOnLine);
    EXPECT_EQ(a.minutesOnLine, b.minutesOnLine);
    EXPECT_EQ(a.hourlyRate, b.hourlyRate);
    EXPECT_EQ(a.surchargeRate, b.surchargeRate);
}

class LogFileTest : public ScratchDirectoryTest {
protected:
    std::vector<LogEntry> readAll(const std::string& bytes) {
        putFile("MARLEK.DAT", bytes);
        return entriesFromTheFront("MARLEK.DAT");
    }

    // Reads every entry of bytes and writes them back through the one writer.
    std::string rewritten(const std::string& bytes) {
        std::vector<LogEntry> entries = readAll(bytes);
        TextFile file;
        createForWriting(file, "OUT.DAT");
        for (const LogEntry& entry : entries) writeLogLine(file, entry);
        closeFile(file);
        return fileBytes("OUT.DAT");
    }
};

TEST_F(LogFileTest, WritesTheLineFormatAndReadsItBack) {
    TextFile file;
    createForWriting(file, "MARLEK.DAT");
    writeLogLine(file, exampleEntry());
    const LogEntry early = logEntryOf({.weekday = "SUN",
                                       .day = 1,
                                       .month = "MAR",
                                       .hour = 9,
                                       .minute = 0,
                                       .hoursOnLine = 0,
                                       .minutesOnLine = 5});
    writeLogLine(file, early);
    closeFile(file);
    std::string bytes = fileBytes("MARLEK.DAT");
    EXPECT_EQ(bytes, std::string(exampleLine) +
                         "SUNMAR9 0 1 1992 0 5  1.2500000000E+01  3.0000000000E-01\r\n");
    std::vector<LogEntry> entries = readAll(bytes);
    ASSERT_EQ(entries.size(), 2u);
    expectSameEntry(entries[0], exampleEntry());
    expectSameEntry(entries[1], early);
}

// The example lines the tests write by hand (testing/example_entries.h) are
// the writer's own, byte for byte, whatever the field widths and rates.
TEST_F(LogFileTest, ExampleLinesAreTheWritersOwn) {
    const ExampleEntry examples[] = {
        {},
        {.weekday = "SUN",
         .day = 31,
         .month = "DEC",
         .year = 65535,
         .hour = 0,
         .minute = 0,
         .hoursOnLine = 0,
         .minutesOnLine = 0,
         .hourlyRate = 0,
         .surchargeRate = 0},
        {.hour = 23,
         .minute = 59,
         .hoursOnLine = 99,
         .minutesOnLine = 99,
         .hourlyRate = 99.99,
         .surchargeRate = 0.01},
        {.hourlyRate = 1234.5678, .surchargeRate = -0.25},
    };
    for (const ExampleEntry& example : examples) {
        TextFile file;
        createForWriting(file, "MARLEK.DAT");
        writeLogLine(file, logEntryOf(example));
        closeFile(file);
        EXPECT_EQ(fileBytes("MARLEK.DAT"), logLineOf(example));
    }
}

TEST_F(LogFileTest, HandTypedLinesComeBackInTheWritersForm) {
    const char* cases[] = {
        "FRIJAN14 05 03 1992 01 30 12.5 0.3\r\n",
        "FRIJAN14 5 3 1992 1 30 12.5 0.3",                  // no line end at all
        "FRIJAN14\t5  3 1992 1 30 +12.5 .3 extra words\n",  // anything after is passed over
        "FRIJAN 14 5 3 1992 1 30 12.5 0.3\r",               // blank before the hour; CR alone
    };
    for (const char* bytes : cases) EXPECT_EQ(rewritten(bytes), exampleLine) << bytes;
}

TEST_F(LogFileTest, LinesEndedByLineFeedsAloneAreEachAnEntry) {
    std::string unix =
        "FRIJAN14 5 3 1992 1 30 12.5 0.3\nSATJAN9 0 4 1992 0 5 12.5 0.3\nSUNJAN9 0 5 1992 2 0 12.5 0.3\n";
    std::vector<LogEntry> entries = readAll(unix);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].weekdayName, "SAT");
    EXPECT_EQ(entries[2].hoursOnLine, 2);
}

TEST_F(LogFileTest, BlankLinesAreNoEntries) {
    std::string bytes =
        std::string("\r\n   \r\n") + exampleLine + "\r\n \t \n" + exampleLine + "\r\n\r\n";
    EXPECT_EQ(readAll(bytes).size(), 2u);
    EXPECT_EQ(rewritten(bytes), std::string(exampleLine) + exampleLine);
    EXPECT_TRUE(readAll("").empty());
    EXPECT_TRUE(readAll("\r\n\r\n").empty());
    // Ctrl-Z ends the file: what follows it is never read.
    EXPECT_EQ(readAll(std::string(exampleLine) + "\x1a" + exampleLine).size(), 1u);
}

TEST_F(LogFileTest, DamagedLinesEndWith106) {
    const std::pair<const char*, const char*> cases[] = {
        {"FRIJAN14 5 3 1992 1 30 12.5\r\n", "readReal"},            // a field missing
        {"FRIJAN14 5 3 1992\r\n1 30 12.5 0.3\r\n", "readInteger"},  // fields cut onto the next line
        {"FRIJAN14 5 3 1992 1 3O 12.5 0.3\r\n", "readInteger"},
        {"FRIJAN14 5 3 1992 1 30 12.5 O.3\r\n", "readReal"},
        {"FRIJAN14 5 3 65536 1 30 12.5 0.3\r\n", "readInteger"},
        {"FRIJAN14 5 -3 1992 1 30 12.5 0.3\r\n", "readInteger"},
        {"FRI\r\n", "readInteger"},
    };
    for (auto [bytes, operation] : cases) {
        putFile("MARLEK.DAT", bytes);
        TextFile file;
        openForReading(file, "MARLEK.DAT");
        LogEntry entry;
        std::string message = std::string("Runtime error 106 at ") + operation + " MARLEK\\.DAT\\.";
        EXPECT_EXIT(readLogLine(file, entry), testing::ExitedWithCode(106), message) << bytes;
        closeFile(file);
        EXPECT_EQ(fileBytes("MARLEK.DAT"), bytes);
    }
}

// The command line names the line and the field of a damaged entry; blank
// lines and LF-only or CR-only ends count as lines like any other.
TEST_F(LogFileTest, DamagedLinesTellTheirFieldAndLine) {
    const std::string good = "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n";
    struct Case {
        std::string bytes;
        long entriesBefore;
        const char* field;
        const char* problem;
        long line;
    };
    const Case cases[] = {
        {"FRIJAN14 5 3 1992 1 30 12.5\r\n", 0, "surcharge rate", "missing", 1},
        {good + "FRIJAN14 5 3 1992\r\n1 30 12.5 0.3\r\n", 1, "hours", "missing", 2},
        {good + "\r\n  \n" + good + "FRIJAN14 5 3 1992 1 3O 12.5 0.3\r\n", 2, "minutes",
         "not a number", 5},
        {good + "\r" + "FRIJAN14 5 3 1992 1 30 12.5 O.3\n", 1, "surcharge rate", "not a number", 3},
        {"FRIJAN14 5 3 65536 1 30 12.5 0.3\r\n", 0, "year", "out of range", 1},
        {"FRIJAN14 5 -3 1992 1 30 12.5 0.3\r\n", 0, "day", "out of range", 1},
        {"FRIJANx 5 3 1992 1 30 12.5 0.3\r\n", 0, "hour", "not a number", 1},
        {"FRIJAN14 5 3 1992 1 30 abc 0.3\r\n", 0, "hourly rate", "not a number", 1},
        {"\r\nFRI\r\n", 0, "hour", "missing", 2},
    };
    for (const Case& c : cases) {
        putFile("MARLEK.DAT", c.bytes);
        TextFile file;
        openForReading(file, "MARLEK.DAT");
        LogEntry entry;
        LogLineFault fault;
        long entries = 0;
        LogRead read;
        while ((read = readLogEntry(file, entry, fault)) == LogRead::entry) ++entries;
        closeFile(file);
        ASSERT_EQ(read, LogRead::damaged) << c.bytes;
        EXPECT_EQ(entries, c.entriesBefore) << c.bytes;
        EXPECT_STREQ(fault.field, c.field) << c.bytes;
        EXPECT_STREQ(fault.problem, c.problem) << c.bytes;
        EXPECT_EQ(lineOfEntry("MARLEK.DAT", entries + 1), c.line) << c.bytes;
    }
}

TEST_F(LogFileTest, FieldLimitsAreAccepted) {
    std::vector<LogEntry> entries = readAll("XXXYYY0 0 0 65535 99 99 0 -1.5E+03\r\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].weekdayName, "XXX");
    EXPECT_EQ(entries[0].monthName, "YYY");
    EXPECT_EQ(entries[0].year, 65535);
    EXPECT_EQ(entries[0].surchargeRate, -1500);
}

}  // namespace

namespace {

// A log long enough to cross the reader's buffer several times, with lines in
// the writer's form mixed with hand-typed ones (leading zeros, plain rates,
// LF-only ends, blank lines): whichever way a line is read, it must give the
// entry written, and writing the entries again gives the writer's bytes.
TEST_F(LogFileTest, LongMixedLogReadsEveryLineAsWritten) {
    std::mt19937 random(20261222);
    auto pick = [&](int low, int high) {
        return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(low, high)(random));
    };
    const std::vector<Real> rates = {12.5, 0.3, 9.99, 0.0, 101.25, 0.07, 1e-5, 123456.789};
    std::vector<LogEntry> expected;
    for (int i = 0; i < 20000; ++i) {
        LogEntry entry = exampleEntry();
        entry.hour = pick(0, 23);
        entry.minute = pick(0, 59);
        entry.day = pick(1, 31);
        entry.year = pick(1980, 2100);
        entry.hoursOnLine = pick(0, 99);
        entry.minutesOnLine = pick(0, 99);
        entry.hourlyRate = rates[pick(0, 7)];
        entry.surchargeRate = rates[pick(0, 7)];
        expected.push_back(entry);
    }
    TextFile out;
    createForWriting(out, "CANON.DAT");
    for (const LogEntry& entry : expected) writeLogLine(out, entry);
    closeFile(out);
    const std::string canonical = fileBytes("CANON.DAT");

    std::string typed;
    std::size_t lineStart = 0;
    for (const LogEntry& entry : expected) {
        std::size_t lineEnd = canonical.find("\r\n", lineStart) + 2;
        std::string line = canonical.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
        switch (pick(0, 5)) {
            case 0:  // leading zeros and extra blanks, as typed by hand
                line = entry.weekdayName + entry.monthName + "0" + std::to_string(entry.hour) +
                       " 0" + std::to_string(entry.minute) + " " + std::to_string(entry.day) + " " +
                       std::to_string(entry.year) + " " + std::to_string(entry.hoursOnLine) + " " +
                       std::to_string(entry.minutesOnLine) + " " + exponentForm(entry.hourlyRate) +
                       "   " + exponentForm(entry.surchargeRate) + "\r\n";
                break;
            case 1:  // a Unix editor's line end
                line.erase(line.size() - 2, 1);
                break;
            case 2:  // a blank line before it
                line = "   \r\n" + line;
                break;
            default: break;
        }
        typed += line;
    }
    std::vector<LogEntry> entries = readAll(typed);
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        expectSameEntry(entries[i], expected[i]);
        if (testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(rewritten(typed), canonical);
}

}  // namespace

namespace {

// What the quick reader made of a line: where the next starts (none when it
// left the line to the careful reader) and the entry.
struct QuickReading {
    std::ptrdiff_t next = -1;
    LogEntry entry;
};

// The quick reader over lines one after another, at each line's start, with
// `view` bytes in view (or all that follow, when fewer).
std::vector<QuickReading> readQuickly(const std::vector<std::string>& lines, std::size_t view) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line;
    bytes += std::string(200, ' ');
    std::vector<QuickReading> readings;
    RateWords words;
    LogEntry entry;
    std::size_t start = 0;
    for (const std::string& line : lines) {
        const char* at = bytes.data() + start;
        const char* end = at + std::min(view, bytes.size() - start);
        QuickReading reading;
        if (const char* next = readQuickLine(at, end, entry, words)) reading.next = next - at;
        reading.entry = entry;
        readings.push_back(reading);
        start += line.size();
    }
    return readings;
}

// A line in view with 128 bytes or more is read from masks of its bytes and,
// most often, the rates of the line before; with fewer, a byte at a time.
// Both take the same lines to the same entries and line ends, which are the
// careful reader's, whatever the lines hold and in whatever order the rates
// change (a line that one reader alone takes between two that share their
// rates included).
TEST(QuickLineReader, MasksAndBytesReadAlike) {
    const std::string rates = "  1.2500000000E+01  3.0000000000E-01";
    const std::string other = "  9.9500000000E+00  2.5000000000E-01";
    const std::vector<std::string> lines = {
        "FRIJAN14 5 3 1992 1 30" + rates + "\r\n",
        "FRIJAN14 6 3 1992 1 31" + rates + "\r\n",
        "FRIJAN0 0 3 1992 0 0" + rates + "\n",
        "FRIJAN23 59 31 1992 99 59" + rates + "\r",
        "FRIJAN14 5 3 1992 1 30" + other + "\r\n",
        // A tab the byte reader alone takes, at other rates, between two
        // lines at the same rates.
        "FRIJAN14 5 3 1992 1 30" + rates + "\r\n",
        "FRIJAN14 5\t3 1992 1 30" + other + "\r\n",
        "FRIJAN14 5 3 1992 1 30" + rates + "\r\n",
        "FRI\tAN14 5 3 1992 1 30" + rates + "\r\n",
        "FRI AN14 5 3 1992 1 30" + rates + "\r\n",
        "FRIJAN  14   5 3 1992 1 30" + rates + "   \r\n",
        "FRIJAN14 5 3 1992 1 30" + rates + " extra words\r\n",
        "FRIJAN14 5 3 1992 1 30" + rates + "\t\r\n",
        "FRIJAN14 5 3 1992 1 30" + rates + "\x1a",
        "FRIJAN00014 00005 3 65535 1 30" + rates + "\r\n",
        "FRIJAN14 5 3 65536 1 30" + rates + "\r\n",
        "FRIJAN14 5 3 100000 1 30" + rates + "\r\n",
        "FRIJAN14 5 3 1992 1a 30" + rates + "\r\n",
        "FRIJAN14 5 3 1992 1 30 12.5 0.3\r\n",
        "FRIJAN14 5 3 1992 1 30 12.50000000000000000000 0.3000000000000000000000\r\n",
        "FRIJAN14 5 3 1992 1 30 12.500000000000000000000 0.3\r\n",
        "FRIJAN14 5 3 1992 1 30 x 0.3\r\n",
        "FRIJAN14 5 3 1992 1 30 12.5\r\n",
        "FRIJAN14 5 3 1992 1 30\r\n",
        "FRIJAN14 5 3 1992 1\r\n",
        "FRIJ\r\n",
        "\r\n",
        "      \r\n",
        "FRIJAN14 5 3 1992 1 30  1.2500000000E+01          3.0000000000E-01            \r\n",
        "FRIJAN14 5 3 1992 1 30" + rates + "\r\n",
        "FRIJAN14 5 3 1992 1 30" + rates + "\r\r\n",
    };
    const std::vector<QuickReading> masked = readQuickly(lines, 200);
    const std::vector<QuickReading> bytewise = readQuickly(lines, 127);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(masked[i].next, bytewise[i].next);
        if (masked[i].next < 0 || bytewise[i].next < 0) continue;
        expectSameEntry(masked[i].entry, bytewise[i].entry);
        std::size_t lineEnd = lines[i].find_first_of("\r\n\x1a");
        EXPECT_LE(lineEnd, static_cast<std::size_t>(masked[i].next));
        LogEntry careful;
        RateWords words;
        LogLineFault fault;
        ASSERT_TRUE(
            readCarefully(std::string_view(lines[i]).substr(0, lineEnd), careful, words, fault));
        expectSameEntry(masked[i].entry, careful);
    }
    // Most of these the masks take.
    int taken = 0;
    for (const QuickReading& reading : masked) taken += reading.next >= 0;
    EXPECT_GE(taken, 12);
}

}  // namespace

// The check of a line just read against the rate words its reader kept
// answers as formatting the entry again does: a rate word the writer wrote
// is known as such, one of the same value in other bytes is not, whichever
// reader (the quick one or the careful one) took the line and kept it.
TEST(WritersForm, KnownFromTheRateWordsAsFromTheWriter) {
    const std::string rates = "  1.2500000000E+01  3.0000000000E-01";
    const struct {
        std::string line;
        bool writers;
    } cases[] = {
        {"FRIJAN14 5 3 1992 1 30" + rates + "\r\n", true},
        {"FRIJAN14 5 3 1992 1 30 12.5 0.3\r\n", false},
        {"FRIJAN14 5 3 1992 1 30" + rates + "\r\n", true},
        {"FRIJAN14 5 3 1992 1 30 -3.5000000000E+00  3.0000000000E-01\r\n", true},
        {"FRIJAN14 5 3 1992 1 30  -3.5000000000E+00  3.0000000000E-01\r\n", false},
        {"FRIJAN14 5 3 1992 1 30 1.2500000000E+01  3.0000000000E-01\r\n", false},
        {"FRIJAN14 05 3 1992 1 30" + rates + "\r\n", false},
        {"FRIJAN14 5  3 1992 1 30" + rates + "\r\n", false},
        {"FRIJAN14 5\t3 1992 1 30" + rates + "\r\n", false},
        {"FRIJAN0 0 31 65535 65535 9" + rates + "\r\n", true},
        {"FRIJAN14 5 3 1992 1 30" + rates + "\n", false},
        {"FRIJAN14 5 3 1992 1 30" + rates + " \r\n", false},
        {"FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.000000000E-01\r\n", false},
        {"FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n", true},
    };
    RateWords words;
    LogEntry entry;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (bool quickly : {true, false}) {
            std::string bytes = c.line + std::string(200, ' ');
            if (!quickly ||
                !readQuickLine(bytes.data(), bytes.data() + bytes.size(), entry, words)) {
                LogLineFault fault;
                const std::size_t end = c.line.find_first_of("\r\n");
                ASSERT_TRUE(
                    readCarefully(std::string_view(c.line).substr(0, end), entry, words, fault));
            }
            EXPECT_EQ(inWritersForm(c.line, entry), c.writers);
            EXPECT_EQ(inWritersForm(c.line, entry, words), c.writers);
            // Another value beside the same words is formatted.
            LogEntry moved = entry;
            moved.surchargeRate = -moved.surchargeRate;
            EXPECT_EQ(inWritersForm(c.line, moved, words), inWritersForm(c.line, moved));
        }
    }
}

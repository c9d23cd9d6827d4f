/*
 * Steps through the log for a caller that opens the reader, asks for entries until it is told
 * false, and then closes it. EntryReader carries all that passes between those calls, the current
 * entry with its month number and cost included. An entry is checked in full before its date is
 * held against the range, so a damaged line outside the range ends the program too.
 */
#include "app/entry_reader.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/program_end.h"
#include "store/charges.h"
#include "store/config_file.h"

namespace {

// "marlek: MARLEK.DAT line 17: not a number in the hours field", status 106.
[[noreturn]] void damagedLine(EntryReader& scan, std::string_view what, const char* field) {
    if (scan.output != nullptr) flushOutput(*scan.output);
    // entriesRead counts accepted entries only, so the one at fault is the next: after 16 good
    // entries, entry 17.
    long line = lineOfEntry(scan.path, scan.entriesRead + 1);
    std::fprintf(stderr, "marlek: %s line %ld: %.*s %s field\n", scan.file.name.c_str(), line,
                 static_cast<int>(what.size()), what.data(), field);
    std::fflush(stderr);
    std::exit(106);
}

[[noreturn]] void unreadableLine(EntryReader& scan, const LogLineFault& fault) {
    std::string_view problem = fault.problem;
    if (problem == "missing") damagedLine(scan, "nothing in the", fault.field);
    if (problem == "out of range") damagedLine(scan, "a number out of range in the", fault.field);
    damagedLine(scan, "not a number in the", fault.field);
}

}  // namespace

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // By this rule 1900 is no leap year and 2000 is one.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

void openEntryReader(EntryReader& scan, DateRange range) {
    scan.range = range;
    scan.path = logPath(loadRateSettings());
    scan.found = fileExists(scan.path);
    scan.entriesRead = 0;
    if (scan.found) openForReading(scan.file, scan.path);
}

bool nextEntry(EntryReader& scan) {
    if (!scan.found) return false;
    LogLineFault fault;
    LogEntry& entry = scan.entry;
    for (;;) {
        LogRead read = readLogEntry(scan.file, entry, fault);
        if (read == LogRead::end) return false;
        if (read == LogRead::damaged) unreadableLine(scan, fault);
        int month = monthNumber(entry.monthName);
        if (month == 0) damagedLine(scan, "not a month name in the", "month");
        // Month 0 must be turned away before this, since daysInMonth indexes its table with month
        // - 1.
        if (entry.day < 1 || entry.day > daysInMonth(entry.year, month))
            damagedLine(scan, "not a day of its month in the", "day");
        if (entry.hour > 23) damagedLine(scan, "not an hour of the day in the", "hour");
        if (entry.minute > 59) damagedLine(scan, "not a minute of the hour in the", "minute");
        ++scan.entriesRead;
        DateNumber date = dateNumber(entry.year, month, entry.day);
        // The entry is already counted, so skipped ones still count towards a damaged line's
        // number. Skipping rather than stopping lets entries in range follow later ones out of it.
        if (date < scan.range.from || date > scan.range.to) continue;
        scan.month = month;
        scan.cents = entryCents(entry);
        return true;
    }
}

void closeEntryReader(EntryReader& scan) {
    if (scan.found) closeFile(scan.file);
    scan.found = false;
}

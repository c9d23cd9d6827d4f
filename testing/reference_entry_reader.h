#pragma once
// The subcommands' log read the plain way, one entry after another from the
// first line, each checked as the parallel reading checks it: what report
// and export are compared with, bad-line messages included.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/entry_reader.h"
#include "cli/text_output.h"
#include "store/calendar.h"
#include "store/careful_log_reader.h"
#include "store/charges.h"
#include "store/data_files.h"
#include "store/entry_date.h"
#include "store/file_names.h"
#include "store/log_entries.h"
#include "store/log_file.h"
#include "store/text_file.h"
#include "testing/log_from_the_front.h"

struct EntryReader {
    DateRange range;
    std::string path;  // the log, as the data directory names it
    bool found = false;
    TextFile file;
    long entriesRead = 0;  // in the file, in or out of the range
    // The current entry, its month number (1-12) and its cost in whole cents.
    LogEntry entry;
    int month = 0;
    std::int32_t cents = 0;
    // Written out before a damaged line ends the program, so that an export
    // stops exactly after the last good entry.
    TextOutput* output = nullptr;
};

// "marlek: MARLEK.DAT line 17: not a number in the hours field", status 106.
[[noreturn]] inline void damagedLine(EntryReader& scan, std::string_view what, const char* field) {
    if (scan.output != nullptr) flushOutput(*scan.output);
    long line = lineOfEntry(scan.path, scan.entriesRead + 1);
    std::fprintf(stderr, "marlek: %s line %ld: %.*s %s field\n", scan.file.name.c_str(), line,
                 static_cast<int>(what.size()), what.data(), field);
    std::fflush(stderr);
    std::exit(106);
}

// Finds the log as openLogParts does. No log is an empty one.
inline void openEntryReader(EntryReader& scan, DateRange range) {
    scan.range = range;
    scan.path = logPath(subcommandRates());
    scan.found = openIfPresent(scan.file, scan.path);
    scan.entriesRead = 0;
}

// The next entry stamped within the range; false after the last.
inline bool nextEntry(EntryReader& scan) {
    if (!scan.found) return false;
    LogLineFault fault;
    LogEntry& entry = scan.entry;
    for (;;) {
        LogRead read = readLogEntry(scan.file, entry, fault);
        if (read == LogRead::end) return false;
        if (read == LogRead::damaged) damagedLine(scan, faultText(fault), fault.field);
        int month = 0;
        if (!entryDateTold(entry, month, fault)) damagedLine(scan, faultText(fault), fault.field);
        ++scan.entriesRead;
        const CalendarDate date{entry.year, month, entry.day};
        if (date < scan.range.from || date > scan.range.to) continue;
        scan.month = month;
        scan.cents = entryCents(entry);
        return true;
    }
}

inline void closeEntryReader(EntryReader& scan) {
    if (scan.found) closeFile(scan.file);
    scan.found = false;
}

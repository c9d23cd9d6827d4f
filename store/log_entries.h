#pragma once
// A log read whole into its entries over several cores, for the merges that
// compare every entry of one log with those of another. A damaged line ends
// the program with 106 and a message naming the file and the line.

#include <cstdint>
#include <string_view>
#include <vector>

#include "store/log_file.h"
#include "store/log_scan.h"

// Where an entry's line stands in the file read, for a writer that copies
// the lines it keeps as they are.
struct LineSpan {
    std::int64_t start = 0;
    std::uint32_t length = 0;  // its line end included
    bool writersForm = false;  // exactly what writeLogLine writes for the entry
};

// Reads every entry of the log open in view, up to a Ctrl-Z, in file order.
// A damaged line ends the program (endAtDamagedLine), a failed read with its
// runtime error.
void readLogEntries(LogView& view, std::vector<LogEntry>& entries);
// The same for a log from elsewhere that is to be taken in: a line whose
// date cannot be told (store/entry_date.h) is damaged too, as report finds
// it.
void readDatedLogEntries(LogView& view, std::vector<LogEntry>& entries);

// After the parts of view are read: a damaged line in them ends the program
// with its message, and any other failure as partsInLog ends it; otherwise
// how many parts count (partsInLog).
std::size_t partsReadWhole(const LogView& view);

// The words of a damaged line's message for a reader's fault: "not a number in the".
const char* faultText(const LogLineFault& fault);
// "marlek: NAME line N: WHAT FIELD field" on standard error, and the end of
// the program with status 106.
[[noreturn]] void endAtDamagedLine(std::string_view name, std::int64_t line, std::string_view what,
                                   std::string_view field);

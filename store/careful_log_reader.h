#pragma once
// The log's line readers on their own, for the tests, benchmarks and fuzz
// targets that check the program's readers against them: the careful reader
// without the fast path for lines in the writer's own form that readLogLine
// tries first, and a reader that leaves a damaged line to its caller. The
// program reads through readLogLine.

#include "store/log_entry.h"
#include "store/text_file.h"

// As readLogLine, field by field through the number reader on every line.
bool readLogLineCarefully(TextFile& file, LogEntry& entry);

enum class LogRead { entry, end, damaged };
// readLogLine for the reference readers that report a damaged line
// themselves: the line is left unread and fault says which field is wrong
// and how.
LogRead readLogEntry(TextFile& file, LogEntry& entry, LogLineFault& fault);

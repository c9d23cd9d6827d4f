#pragma once
// The log read the plain way, one line after another from its first: what
// the faster readers are checked against, and where a bad line stands.

#include <string>
#include <string_view>
#include <vector>

#include "store/log_file.h"
#include "store/text_file.h"

// Every entry of the log at name, read with readLogLine (a bad line ends the
// program as it does).
inline std::vector<LogEntry> entriesFromTheFront(const std::string& name) {
    TextFile file;
    openForReading(file, name);
    std::vector<LogEntry> entries;
    LogEntry entry;
    while (readLogLine(file, entry)) entries.push_back(entry);
    closeFile(file);
    return entries;
}

// The line number (from 1) on which the entryNumber-th entry (from 1) of the
// log at path stands: blank lines count as lines but hold no entry.
inline long lineOfEntry(std::string_view path, long entryNumber) {
    TextFile file;
    openForReading(file, path);
    long line = 0;
    long entries = 0;
    while (!atEnd(file)) {
        ++line;
        if (!blankLogLine(currentLine(file)) && ++entries == entryNumber) break;
        skipLine(file);
    }
    closeFile(file);
    return line;
}

#pragma once
// What the export's formats share in writing an entry: its settings, its
// date and clock, its time on line, and a name of the log in UTF-8. Each
// writer puts its text in room made before (cli/text_output.h) and gives
// the end of it; these are small and inline, as they are put for every entry.

#include <cstring>
#include <string>
#include <string_view>

#include "cli/text_output.h"
#include "console/code_page.h"
#include "store/log_entry.h"

struct ExportFormat;

struct ExportSettings {
    const ExportFormat* format = nullptr;
    std::string account;  // journal: charged; timeclock: timed
    std::string against;  // journal: the other side of each transaction
};

// "1992-01-03" or, with '/', "1992/01/03".
inline char* putDate(char* at, int year, int month, int day, char separator) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(year), 4);
    *at++ = separator;
    at = putZeroPaddedAt(at, static_cast<unsigned>(month), 2);
    *at++ = separator;
    return putZeroPaddedAt(at, static_cast<unsigned>(day), 2);
}

inline char* putClock(char* at, int hour, int minute) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(hour), 2);
    *at++ = ':';
    return putZeroPaddedAt(at, static_cast<unsigned>(minute), 2);
}

inline int minutesOnLine(const LogEntry& entry) {
    return entry.hoursOnLine * 60 + entry.minutesOnLine;
}

// A byte of the log past ASCII as the screen shows it: its code page 437
// character, in UTF-8. The log's bytes are not UTF-8, and a reader that
// expects it (hledger, Python's csv module, a spreadsheet) would refuse the
// whole file for one of them. The import reads it back with cp437FromUtf8.
inline char* putHighByte(char* at, unsigned char byte) {
    const std::string_view utf8 = cp437Utf8(byte);
    std::memcpy(at, utf8.data(), utf8.size());
    return at + utf8.size();
}

// A name read from the log for the journal or timeclock file, where a
// control character would break the line: each of those is '?'.
inline char* putPlainName(char* at, std::string_view name) {
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            at = putHighByte(at, byte);
        else
            *at++ = byte < ' ' || byte == 127 ? '?' : c;
    }
    return at;
}

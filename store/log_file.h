#pragma once
// MARLEK.DAT: one entry per line, in date order, in the one line format that
// every reader and writer shares.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/log_entry.h"
#include "store/rate_words.h"
#include "store/real.h"
#include "store/text_file.h"

// Reads the next entry into entry, passing over blank lines; false when the
// file holds no more entries. A line whose fields do not read as numbers in
// range ends the program with error 106.
bool readLogLine(TextFile& file, LogEntry& entry);

// Writes entry as one line, CR LF at its end.
void writeLogLine(TextFile& file, const LogEntry& entry);
// The bytes writeLogLine writes for entry.
std::string logLineText(const LogEntry& entry);
// The same bytes put after text, for writers that make many lines at once.
void appendLogLine(std::string& text, const LogEntry& entry);
// True when line (its line end included) is exactly what writeLogLine writes
// for entry, its names three characters each: a rewrite may copy it as bytes.
bool inWritersForm(std::string_view line, const LogEntry& entry);
// The same answer for a line just read with words, without formatting it
// again: the rate words the reader kept know their writer's form.
bool inWritersForm(std::string_view line, const LogEntry& entry, const RateWords& words);

// Line readers over bytes in memory, for readers that hold the whole log,
// each with rate words of its own (store/rate_words.h).
// Reads a line of the form the writer writes at `at`, before `end`, and gives
// where the next line starts. It takes only what it can be sure of (a line
// with its line feed close ahead, fields of plain digits, rates of short
// words, 24 bytes left behind each rate); on anything else, a blank line or a
// damaged one, it gives nullptr and the careful reader takes the line.
const char* readQuickLine(const char* at, const char* end, LogEntry& entry, RateWords& words);
// True for a line of nothing but blanks and tabs: no entry.
bool blankLogLine(std::string_view line);
// Reads the fields of one line (its line end left off) through the number
// reader; false, with fault filled, for a damaged line.
bool readCarefully(std::string_view line, LogEntry& entry, RateWords& words, LogLineFault& fault);

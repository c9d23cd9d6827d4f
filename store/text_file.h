#pragma once
// Text files: buffered reading and writing of words, strings, lines and the
// number forms, on the file layer (store/file_names.h, store/file_rewrite.h). Every failure ends
// the program with a "Runtime error" line naming the operation and the file.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/file_rewrite.h"
#include "store/real.h"

struct TextFile {
    int fd = -1;
    std::string name;  // as the program named it, for messages
    std::string path;  // the name on disk, once matched without regard to case
    bool reading = false;
    bool writing = false;
    std::string buffer;  // bytes read ahead, or bytes waiting to be written
    std::size_t position = 0;
    bool endOfData = false;  // the file has no more bytes to read
};

void openForReading(TextFile& file, std::string_view name);
void createForWriting(TextFile& file, std::string_view name);
void closeFile(TextFile& file);

// The text side of a rewrite (store/file_rewrite.h): the file as it stands
// under the lock, for reading; its replacement, tempName beside it, for
// writing; and replaceFile, which puts the finished replacement in its place.
void openForReading(TextFile& file, const Rewrite& rewrite);
void createReplacement(TextFile& temp, const Rewrite& rewrite, std::string_view tempName);
void replaceFile(TextFile& temp, const Rewrite& rewrite);
// The same for a file written with createForWriting: a whole rewrite of
// target, lock included, with temp as its replacement.
void replaceFile(TextFile& temp, std::string_view target);

// Reading.
std::int32_t readInteger(TextFile& file);
Real readReal(TextFile& file);
std::string readString(TextFile& file, int maxLength);
void skipLine(TextFile& file);
bool atEnd(TextFile& file);
// True when nothing but blanks stands before the next line end (or the end).
bool atBlankLine(TextFile& file);
// The characters from here to the next line end (or the end), not consumed;
// valid until the next read. skipLine then moves past them.
std::string_view currentLine(TextFile& file);

// Writing.
void writeText(TextFile& file, std::string_view text);
void writeChar(TextFile& file, char character);
void writeInteger(TextFile& file, std::int64_t value, int width);
void writeFixed(TextFile& file, Real value, int width, int decimals);
void writeExponent(TextFile& file, Real value);
void endLine(TextFile& file);

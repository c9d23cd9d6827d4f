#pragma once
// Text files and the file operations. Every failure ends the program with a
// "Runtime error" line naming the operation and the file; callers never see
// an error code. Names are matched without regard to letter case.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/real.h"

struct TextFile {
    int fd = -1;
    std::string name;     // as the program named it, for messages
    std::string path;     // the name on disk, once matched without regard to case
    bool reading = false;
    bool writing = false;
    std::string buffer;   // bytes read ahead, or bytes waiting to be written
    std::size_t position = 0;
    bool endOfData = false;  // the file has no more bytes to read
};

// True when a plain file (not a directory) exists at name, letter case aside.
bool fileExists(std::string_view name);

void openForReading(TextFile& file, std::string_view name);
void createForWriting(TextFile& file, std::string_view name);
void closeFile(TextFile& file);
void eraseFile(std::string_view name);
void renameFile(std::string_view oldName, std::string_view newName);

// createForWriting for the new contents of another file, to be finished by
// replaceFile: should the program fail before that, the unfinished file is
// removed on the way out, so only the old target remains.
void createReplacement(TextFile& file, std::string_view name);

// Ends the program with "Runtime error NNN at OPERATION NAME.", removing an
// unfinished replacement first. Every failure of the file layer comes here.
[[noreturn]] void failFileOperation(int errorNumber, std::string_view operation, std::string_view name);

// Replaces target with the finished file open for writing in temp: writes it
// out, flushes it to disk, renames it over target (under target's existing
// name when one differs only in case) and flushes the directory. Until the
// rename the old target stays as it was.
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

// Tests: make the nth file operation from now (1-based) fail with error
// (an errno value); 0 turns injection off. The operations counted are the
// system calls of this layer: stat, fstat, open, read, write, fsync, close,
// rename and unlink (the directory scan that matches a name's letter case is
// not counted). fileOperationsSinceLastPlan gives how many ran since the
// last plan.
struct FaultPlan {
    int failAt = 0;
    int error = 0;
};
void planFault(FaultPlan plan);
int fileOperationsSinceLastPlan();

// Benchmarks: leave out the flushes to disk (fsync) of replaceFile, so a
// rewrite can be timed beside a plain copy without the disk's latency.
void skipDiskFlushes(bool skip);

#pragma once
// Text files: buffered reading and writing of words, strings, lines and the
// number forms, on the file layer (store/file_names.h, store/file_rewrite.h). Every failure ends
// the program with a "Runtime error" line naming the operation and the file.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/file_names.h"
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
// Opens the file at name for reading after one look at the name (letter
// case aside): false, with nothing open, when there is no plain file to read
// there, and what else stands there means what notAFile says.
bool openIfPresent(TextFile& file, std::string_view name, NotAFile notAFile = NotAFile::ends);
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

// What a rewrite's work leaves: its replacement in the file's place, or the
// file gone with the replacement (through a link the file it names is left
// empty, so the link stays a link).
enum class Rewritten { replaced, erased };
// What a rewrite does when no file stands at the name: its work writes the
// first one, or it leaves the name so and writes nothing.
enum class WhenMissing { write, leave };

// A whole rewrite of the file at name, as the recording, the delete and the
// rate editor make theirs: the lock of its directory taken, the file as it
// now stands opened in old when there is one (rewrite.exists), its
// replacement tempName created beside it in replacement, then
// work(rewrite, old, replacement) reads and writes and says what is left
// (Rewritten); old is closed if work left it open, and the lock is let go
// once the outcome is on disk. A failure anywhere leaves the old file.
// The same in a turn of the lock already begun (beginRewrite, or lookInTurn
// under another rewrite's lock): the lock is left as it was, and rewrite's
// look is stale once the outcome is on disk.
template <typename Work>
void rewriteTextFileInTurn(const Rewrite& rewrite, std::string_view tempName, WhenMissing missing,
                           const Work& work) {
    if (!rewrite.exists && missing == WhenMissing::leave) {
        eraseRewriteTarget(rewrite, tempName);  // anything left at tempName
        return;
    }
    TextFile old;
    if (rewrite.exists) openForReading(old, rewrite);
    TextFile replacement;
    createReplacement(replacement, rewrite, tempName);
    const Rewritten left = work(rewrite, old, replacement);
    if (old.fd >= 0) closeFile(old);
    if (left == Rewritten::replaced) {
        replaceFile(replacement, rewrite);
    } else {
        closeFile(replacement);
        eraseRewriteTarget(rewrite, tempName);
    }
}

template <typename Work>
void rewriteTextFile(std::string_view name, std::string_view tempName, WhenMissing missing,
                     const Work& work) {
    Rewrite rewrite;
    beginRewrite(rewrite, name);
    rewriteTextFileInTurn(rewrite, tempName, missing, work);
    endRewrite(rewrite);
}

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
// Hands the bytes waiting in file's buffer to the system now, so that bytes
// written to its descriptor directly come after them.
void flushText(TextFile& file);
void writeChar(TextFile& file, char character);
void writeInteger(TextFile& file, std::int64_t value, int width);
void writeFixed(TextFile& file, Real value, int width, int decimals);
void writeExponent(TextFile& file, Real value);
void endLine(TextFile& file);

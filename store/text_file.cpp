#include "store/text_file.h"

#include <cstring>
#include <string>

#include "store/file_names.h"
#include "store/number_forms.h"

namespace {

constexpr std::size_t readChunk = 256 * 1024;
constexpr std::size_t writeChunk = 1024 * 1024;
constexpr char endOfFileMark = 26;  // Ctrl-Z

[[noreturn]] void fail(int number, std::string_view operation, std::string_view name) {
    failFileOperation(number, operation, name);
}

// ---- Buffers.

void requireReading(TextFile& file, std::string_view operation) {
    if (!file.reading) fail(104, operation, file.name);
}

void requireWriting(TextFile& file) {
    if (!file.writing) fail(105, "write", file.name);
}

// Reads more bytes behind those not yet consumed; false at the end of the data.
bool fillBuffer(TextFile& file) {
    if (file.endOfData) return false;
    if (file.position > 0) {
        file.buffer.erase(0, file.position);
        file.position = 0;
    }
    std::size_t kept = file.buffer.size();
    file.buffer.resize(kept + readChunk);
    std::size_t got =
        readBytes(file.fd, file.buffer.data() + kept, readChunk, file.name, file.path);
    file.buffer.resize(kept + got);
    if (got == 0) file.endOfData = true;
    return got > 0;
}

// The next byte, or -1 at the end of the file; a Ctrl-Z ends the file too and
// is never consumed, so it is met again by every later look.
int peekByte(TextFile& file) {
    if (file.position >= file.buffer.size() && !fillBuffer(file)) return -1;
    char c = file.buffer[file.position];
    if (c == endOfFileMark) return -1;
    return static_cast<unsigned char>(c);
}

bool isLineEnd(int c) { return c == '\r' || c == '\n'; }

// The bytes from here to the next line end or the end of the file, made whole
// in the buffer; nothing is consumed.
std::string_view lineAhead(TextFile& file) {
    std::size_t scanned = file.position;
    for (;;) {
        const char* data = file.buffer.data();
        const char* from = data + scanned;
        std::size_t left = file.buffer.size() - scanned;
        // The line ends at the first CR, LF or Ctrl-Z, whichever comes first.
        const char* stop = static_cast<const char*>(std::memchr(from, '\n', left));
        std::size_t span = stop != nullptr ? static_cast<std::size_t>(stop - from) : left;
        if (const void* cr = std::memchr(from, '\r', span))
            span = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
        if (const void* mark = std::memchr(from, endOfFileMark, span))
            span = static_cast<std::size_t>(static_cast<const char*>(mark) - from);
        if (span < left)
            return std::string_view(data + file.position, scanned + span - file.position);
        std::size_t offset = file.buffer.size() - file.position;
        if (!fillBuffer(file))
            return std::string_view(file.buffer.data() + file.position,
                                    file.buffer.size() - file.position);
        scanned = offset;  // fillBuffer moved the unconsumed bytes to the front
    }
}

void flushBuffer(TextFile& file) {
    writeBytes(file.fd, file.buffer, file.name, file.path);
    file.buffer.clear();
}

void noteWritten(TextFile& file) {
    if (file.buffer.size() >= writeChunk) flushBuffer(file);
}

// Takes the next word: skips every character of code 32 or less, then takes
// up to the next one; only the first `counted` characters count.
std::string_view readWord(TextFile& file, std::size_t counted, std::string& word) {
    word.clear();
    int c;
    while ((c = peekByte(file)) != -1 && c <= ' ') ++file.position;
    while ((c = peekByte(file)) != -1 && c > ' ') {
        if (word.size() < counted) word += static_cast<char>(c);
        ++file.position;
    }
    return word;
}

void resetFile(TextFile& file) {
    file.fd = -1;
    file.reading = false;
    file.writing = false;
    file.buffer.clear();
    file.buffer.shrink_to_fit();
    file.position = 0;
    file.endOfData = false;
}

}  // namespace

// ---- Opening and closing.

namespace {

void startReading(TextFile& file, const OpenedFile& opened) {
    file.fd = opened.fd;
    file.path = opened.path;
    file.reading = true;
    file.buffer.reserve(readChunk * 2);
}

}  // namespace

void openForReading(TextFile& file, std::string_view name) {
    resetFile(file);
    file.name = name;
    startReading(file, openExisting(file.name, "openForReading"));
}

bool openIfPresent(TextFile& file, std::string_view name, NotAFile notAFile) {
    resetFile(file);
    file.name = name;
    OpenedFile opened;
    if (!findFileToRead(file.name, opened.path, notAFile)) return false;
    opened.fd = openPlainFile(opened.path, file.name, "openForReading");
    startReading(file, opened);
    return true;
}

namespace {

void startWriting(TextFile& file, const OpenedFile& opened) {
    file.fd = opened.fd;
    file.path = opened.path;
    file.writing = true;
    file.buffer.reserve(writeChunk + 4096);
}

}  // namespace

void createForWriting(TextFile& file, std::string_view name) {
    resetFile(file);
    file.name = name;
    startWriting(file, createFile(file.name, "createForWriting"));
}

void openForReading(TextFile& file, const Rewrite& rewrite) {
    resetFile(file);
    file.name = rewrite.name;
    startReading(file, {openRewriteTarget(rewrite, "openForReading"), rewrite.path});
}

void createReplacement(TextFile& temp, const Rewrite& rewrite, std::string_view tempName) {
    resetFile(temp);
    temp.name = tempName;
    startWriting(temp, createReplacementFile(rewrite, tempName));
}

void closeFile(TextFile& file) {
    if (file.fd < 0) fail(103, "closeFile", file.name);
    if (file.writing) flushBuffer(file);
    int fd = file.fd;
    std::string path = file.path;
    resetFile(file);
    closeDescriptor(fd, file.name, path);
}

void replaceFile(TextFile& temp, const Rewrite& rewrite) {
    if (!temp.writing) fail(105, "write", temp.name);
    // The buffered rest is written inside the replacement, with the ending
    // signals already held.
    commitReplacement(temp.fd, temp.buffer, temp.name, temp.path, rewrite);
    resetFile(temp);
}

void replaceFile(TextFile& temp, std::string_view target) {
    if (!temp.writing) fail(105, "write", temp.name);
    holdAsReplacement(temp.path);
    Rewrite rewrite;
    beginRewrite(rewrite, target);
    replaceFile(temp, rewrite);
    endRewrite(rewrite);
}

// ---- Reading.

std::int32_t readInteger(TextFile& file) {
    requireReading(file, "readInteger");
    std::string word;
    readWord(file, 32, word);
    if (word.empty()) return 0;
    std::int32_t value = 0;
    if (!parseInteger(word, value)) fail(106, "readInteger", file.name);
    return value;
}

Real readReal(TextFile& file) {
    requireReading(file, "readReal");
    std::string word;
    readWord(file, 64, word);
    if (word.empty()) return 0;
    Real value = 0;
    if (!parseReal(word, value)) fail(106, "readReal", file.name);
    return value;
}

std::string readString(TextFile& file, int maxLength) {
    requireReading(file, "readString");
    std::string text;
    int c;
    while (static_cast<int>(text.size()) < maxLength && (c = peekByte(file)) != -1 &&
           !isLineEnd(c)) {
        text += static_cast<char>(c);
        ++file.position;
    }
    return text;
}

void skipLine(TextFile& file) {
    requireReading(file, "skipLine");
    int c;
    while ((c = peekByte(file)) != -1) {
        ++file.position;
        if (c == '\n') return;
        if (c == '\r') {
            if (peekByte(file) == '\n') ++file.position;
            return;
        }
    }
}

bool atEnd(TextFile& file) {
    requireReading(file, "atEnd");
    return peekByte(file) == -1;
}

bool atBlankLine(TextFile& file) {
    requireReading(file, "atBlankLine");
    for (char c : lineAhead(file))
        if (c != ' ' && c != '\t') return false;
    return true;
}

// The current line as a view, for readers that take a line at a time; the
// caller consumes it with skipLine. A log line's reading begins with its two
// names, which the line format reads as strings: a file not open for reading
// fails there, as readString.
std::string_view currentLine(TextFile& file) {
    requireReading(file, "readString");
    return lineAhead(file);
}

// ---- Writing.

void writeText(TextFile& file, std::string_view text) {
    requireWriting(file);
    file.buffer.append(text);
    noteWritten(file);
}

void flushText(TextFile& file) {
    requireWriting(file);
    if (!file.buffer.empty()) flushBuffer(file);
}

void writeChar(TextFile& file, char character) {
    requireWriting(file);
    file.buffer += character;
    noteWritten(file);
}

void writeInteger(TextFile& file, std::int64_t value, int width) {
    requireWriting(file);
    file.buffer += integerForm(value, width);
    noteWritten(file);
}

void writeFixed(TextFile& file, Real value, int width, int decimals) {
    requireWriting(file);
    file.buffer += fixedForm(value, width, decimals);
    noteWritten(file);
}

void writeExponent(TextFile& file, Real value) {
    requireWriting(file);
    appendExponentForm(file.buffer, value);
    noteWritten(file);
}

void endLine(TextFile& file) {
    requireWriting(file);
    file.buffer += "\r\n";
    noteWritten(file);
}

#include "store/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <string>

#include "console/program_end.h"
#include "console/terminal.h"
#include "store/number_forms.h"

namespace {

constexpr std::size_t maxNameLength = 79;
constexpr std::size_t readChunk = 256 * 1024;
constexpr std::size_t writeChunk = 1024 * 1024;
constexpr char endOfFileMark = 26;  // Ctrl-Z

// ---- Fault injection: every system call below goes through one counter.

int operationCount = 0;
int failAt = 0;
int failError = 0;
bool diskFlushesSkipped = false;

bool faultDue() {
    ++operationCount;
    if (failAt != 0 && operationCount == failAt) {
        failAt = 0;
        errno = failError;
        return true;
    }
    return false;
}

int sysStat(const std::string& path, struct stat& info) {
    if (faultDue()) return -1;
    return ::stat(path.c_str(), &info);
}

int sysFstat(int fd, struct stat& info) {
    if (faultDue()) return -1;
    return ::fstat(fd, &info);
}

int sysOpen(const std::string& path, int flags, mode_t mode = 0) {
    if (faultDue()) return -1;
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t sysRead(int fd, char* data, std::size_t size) {
    if (faultDue()) return -1;
    ssize_t got;
    do got = ::read(fd, data, size);
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t sysWrite(int fd, const char* data, std::size_t size) {
    if (faultDue()) return -1;
    ssize_t put;
    do put = ::write(fd, data, size);
    while (put < 0 && errno == EINTR);
    return put;
}

int sysFsync(int fd) {
    if (faultDue()) return -1;
    if (diskFlushesSkipped) return 0;
    return ::fsync(fd);
}

int sysClose(int fd) {
    if (faultDue()) {
        // The descriptor is let go all the same, as a failed close does.
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return ::close(fd);
}

int sysRename(const std::string& from, const std::string& to) {
    if (faultDue()) return -1;
    return ::rename(from.c_str(), to.c_str());
}

int sysUnlink(const std::string& path) {
    if (faultDue()) return -1;
    return ::unlink(path.c_str());
}

// ---- Names.

std::string cutName(std::string_view name) {
    return std::string(name.substr(0, maxNameLength));
}

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool directoryExists(const std::string& path) {
    struct stat info;
    return ::stat(directoryOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Finds the file a name means: the exact name first, else an entry of the
// same directory whose last component differs only in letter case. Gives 0
// and the name on disk in path, or the errno of the failed look-up.
int findExisting(const std::string& name, std::string& path, struct stat& info) {
    if (sysStat(name, info) == 0) {
        path = name;
        return 0;
    }
    int error = errno;
    if (error != ENOENT) return error;
    auto slash = name.rfind('/');
    std::string prefix = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty()) return ENOENT;
    DIR* directory = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (directory == nullptr) return ENOENT;
    std::string match;
    while (dirent* item = ::readdir(directory)) {
        if (::strcasecmp(item->d_name, base.c_str()) == 0) {
            match = item->d_name;
            break;
        }
    }
    ::closedir(directory);
    if (match.empty()) return ENOENT;
    path = prefix + match;
    if (sysStat(path, info) != 0) return errno;
    return 0;
}

// The DOS-style number of an operating-system error.
int errorNumber(int error, const std::string& path) {
    switch (error) {
        case ENOENT: return directoryExists(path) ? 2 : 3;
        case ENOTDIR: return 3;
        case EMFILE:
        case ENFILE: return 4;
        case EACCES:
        case EPERM:
        case EISDIR: return 5;
        case ENOSPC:
        case EFBIG:
        case EDQUOT: return 101;
        case EROFS: return 150;
        case EIO: return 162;
        default: return error;
    }
}

// The file made by createReplacement while it is not yet in its place.
std::string pendingReplacement;

[[noreturn]] void fail(int number, std::string_view operation, std::string_view name) {
    failFileOperation(number, operation, name);
}

[[noreturn]] void failSystem(int error, std::string_view operation, const std::string& name,
                             const std::string& path) {
    fail(errorNumber(error, path), operation, name);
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
    ssize_t got = sysRead(file.fd, file.buffer.data() + kept, readChunk);
    if (got < 0) failSystem(errno, "read", file.name, file.path);
    file.buffer.resize(kept + static_cast<std::size_t>(got));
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
        if (const void* cr = std::memchr(from, '\r', span)) span = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
        if (const void* mark = std::memchr(from, endOfFileMark, span))
            span = static_cast<std::size_t>(static_cast<const char*>(mark) - from);
        if (span < left) return std::string_view(data + file.position, scanned + span - file.position);
        std::size_t offset = file.buffer.size() - file.position;
        if (!fillBuffer(file))
            return std::string_view(file.buffer.data() + file.position, file.buffer.size() - file.position);
        scanned = offset;  // fillBuffer moved the unconsumed bytes to the front
    }
}

void flushBuffer(TextFile& file) {
    std::size_t done = 0;
    while (done < file.buffer.size()) {
        ssize_t put = sysWrite(file.fd, file.buffer.data() + done, file.buffer.size() - done);
        if (put < 0) failSystem(errno, "write", file.name, file.path);
        if (put == 0) fail(101, "write", file.name);
        done += static_cast<std::size_t>(put);
    }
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

// ---- File operations.

void failFileOperation(int errorNumber, std::string_view operation, std::string_view name) {
    if (!pendingReplacement.empty()) {
        ::unlink(pendingReplacement.c_str());
        pendingReplacement.clear();
    }
    std::string location(operation);
    location += ' ';
    location += name;
    runtimeError(errorNumber, location);
}

bool fileExists(std::string_view name) {
    std::string cut = cutName(name);
    std::string path;
    struct stat info;
    int error = findExisting(cut, path, info);
    if (error == ENOENT || error == ENOTDIR) return false;
    if (error != 0) failSystem(error, "fileExists", cut, cut);
    return S_ISREG(info.st_mode);
}

void openForReading(TextFile& file, std::string_view name) {
    resetFile(file);
    file.name = cutName(name);
    struct stat info;
    int error = findExisting(file.name, file.path, info);
    if (error != 0) failSystem(error, "openForReading", file.name, file.name);
    int fd = sysOpen(file.path, O_RDONLY);
    if (fd < 0) failSystem(errno, "openForReading", file.name, file.path);
    // A directory opens and reads as empty: it is refused, as is anything
    // else that is not a plain file.
    if (sysFstat(fd, info) != 0) failSystem(errno, "openForReading", file.name, file.path);
    if (!S_ISREG(info.st_mode)) fail(5, "openForReading", file.name);
    file.fd = fd;
    file.reading = true;
    file.buffer.reserve(readChunk * 2);
}

void createForWriting(TextFile& file, std::string_view name) {
    // A file-size limit must fail the write, not kill the program unseen.
    static bool sizeSignalIgnored = false;
    if (!sizeSignalIgnored) {
        std::signal(SIGXFSZ, SIG_IGN);
        sizeSignalIgnored = true;
    }
    resetFile(file);
    file.name = cutName(name);
    struct stat info;
    int error = findExisting(file.name, file.path, info);
    if (error == ENOENT) {
        file.path = file.name;  // a new file takes the name as the program spells it
    } else if (error != 0) {
        failSystem(error, "createForWriting", file.name, file.name);
    } else if (S_ISDIR(info.st_mode)) {
        fail(5, "createForWriting", file.name);
    }
    int fd = sysOpen(file.path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) failSystem(errno, "createForWriting", file.name, file.path);
    file.fd = fd;
    file.writing = true;
    file.buffer.reserve(writeChunk + 4096);
}

void createReplacement(TextFile& file, std::string_view name) {
    createForWriting(file, name);
    pendingReplacement = file.path;
}

void closeFile(TextFile& file) {
    if (file.fd < 0) fail(103, "closeFile", file.name);
    if (file.writing) flushBuffer(file);
    int fd = file.fd;
    resetFile(file);
    if (sysClose(fd) != 0) failSystem(errno, "closeFile", file.name, file.path);
}

void eraseFile(std::string_view name) {
    std::string cut = cutName(name);
    std::string path;
    struct stat info;
    int error = findExisting(cut, path, info);
    if (error != 0) failSystem(error, "eraseFile", cut, cut);
    if (sysUnlink(path) != 0) failSystem(errno, "eraseFile", cut, path);
}

void renameFile(std::string_view oldName, std::string_view newName) {
    std::string oldCut = cutName(oldName);
    std::string newCut = cutName(newName);
    std::string oldPath;
    std::string newPath;
    struct stat info;
    int error = findExisting(oldCut, oldPath, info);
    if (error != 0) failSystem(error, "renameFile", oldCut, oldCut);
    // A rename never replaces another file; replaceFile is for that.
    error = findExisting(newCut, newPath, info);
    if (error == 0 && newPath != oldPath) fail(5, "renameFile", oldCut);
    if (error != 0 && error != ENOENT) failSystem(error, "renameFile", oldCut, newCut);
    if (sysRename(oldPath, newCut) != 0) failSystem(errno, "renameFile", oldCut, newCut);
}

namespace {

// Before the rename the old target stands as it was; the unfinished
// replacement is removed so it is not taken for anything later.
[[noreturn]] void abandonReplacement(TextFile& temp, int number, std::string_view operation,
                                     std::string_view name) {
    if (temp.fd >= 0) ::close(temp.fd);
    if (!temp.path.empty()) ::unlink(temp.path.c_str());
    pendingReplacement.clear();
    resetFile(temp);
    fail(number, operation, name);
}

}  // namespace

void replaceFile(TextFile& temp, std::string_view target) {
    if (!temp.writing) fail(105, "write", temp.name);
    holdSignals();
    std::string tempName = temp.name;
    std::string tempPath = temp.path;

    std::size_t done = 0;
    while (done < temp.buffer.size()) {
        ssize_t put = sysWrite(temp.fd, temp.buffer.data() + done, temp.buffer.size() - done);
        if (put < 0) abandonReplacement(temp, errorNumber(errno, tempPath), "write", tempName);
        if (put == 0) abandonReplacement(temp, 101, "write", tempName);
        done += static_cast<std::size_t>(put);
    }
    temp.buffer.clear();
    if (sysFsync(temp.fd) != 0) abandonReplacement(temp, errorNumber(errno, tempPath), "fsync", tempName);
    int fd = temp.fd;
    temp.fd = -1;
    if (sysClose(fd) != 0) abandonReplacement(temp, errorNumber(errno, tempPath), "closeFile", tempName);

    // The target keeps the name it has on disk, whatever its letter case.
    std::string targetName = cutName(target);
    std::string targetPath;
    struct stat info;
    int error = findExisting(targetName, targetPath, info);
    if (error == ENOENT) targetPath = targetName;
    else if (error != 0) abandonReplacement(temp, errorNumber(error, targetName), "renameFile", targetName);
    if (sysRename(tempPath, targetPath) != 0)
        abandonReplacement(temp, errorNumber(errno, targetPath), "renameFile", tempName);
    pendingReplacement.clear();
    resetFile(temp);

    // The rename is only durable once the directory itself is on disk.
    // A failure here is told by the file replaced, whose directory it is.
    std::string directory = directoryOf(targetPath);
    int dirFd = sysOpen(directory, O_RDONLY | O_DIRECTORY);
    if (dirFd < 0) failSystem(errno, "fsyncDirectory", targetName, directory);
    if (sysFsync(dirFd) != 0) {
        int saved = errno;
        ::close(dirFd);
        failSystem(saved, "fsyncDirectory", targetName, directory);
    }
    if (sysClose(dirFd) != 0) failSystem(errno, "fsyncDirectory", targetName, directory);
    releaseSignals();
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
    while (static_cast<int>(text.size()) < maxLength && (c = peekByte(file)) != -1 && !isLineEnd(c)) {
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
// caller consumes it with skipLine.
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

// ---- Tests.

void planFault(FaultPlan plan) {
    failAt = plan.failAt;
    failError = plan.error;
    operationCount = 0;
}

int fileOperationsSinceLastPlan() { return operationCount; }

void skipDiskFlushes(bool skip) { diskFlushesSkipped = skip; }

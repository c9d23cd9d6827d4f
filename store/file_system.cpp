/*
 * Turns failed system calls into the program's numbered runtime errors and wraps the calls made on
 * open files. A wrapper passes errno on at once; osErrorNumber makes the program's number of it,
 * and failWithCause builds the message and ends the program. The path of an unfinished replacement
 * is the one piece of state kept between calls: holdAsReplacement sets it, and letGoOfReplacement
 * must clear it once the file is in place, or a later failure would delete that file. readAt and
 * writeAt stay outside this path and hand the failure back to their caller.
 */
#include "store/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/os_errors.h"
#include "console/program_end.h"
#include "store/system_calls.h"

namespace {

// The file made for a replacement while it is not yet in its place.
std::string pendingReplacement;

// The reason, when there is one, goes in words before the runtime error.
[[noreturn]] void failWithCause(int errorNumber, std::string_view operation, std::string_view name,
                                std::string_view reason) {
    // Comes before the message, since runtimeError does not return. The error number was passed by
    // value, so whatever unlink does to errno cannot change what is reported.
    if (!pendingReplacement.empty()) {
        ::unlink(pendingReplacement.c_str());
        pendingReplacement.clear();
    }
    std::string location(operation);
    location += ' ';
    location += name;
    // With no reason only the location goes out, such as "write MARLEK.DAT"; otherwise the cause
    // is "MARLEK.DAT: " and the reason.
    if (reason.empty()) runtimeError(errorNumber, location);
    std::string cause(name);
    cause += ": ";
    cause += reason;
    runtimeError(errorNumber, location, cause);
}

}  // namespace

// ---- Failures.

void failFileOperation(int errorNumber, std::string_view operation, std::string_view name) {
    failWithCause(errorNumber, operation, name, {});
}

void failSystemCall(int error, std::string_view operation, std::string_view name,
                    const std::string& path) {
    failFileOperation(osErrorNumber(error, path), operation, name);
}

void failToOpen(int error, std::string_view operation, std::string_view name,
                const std::string& path) {
    failWithCause(osErrorNumber(error, path), operation, name, std::strerror(error));
}

void refuseToOpen(unsigned kind, std::string_view operation, std::string_view name) {
    // kind is the whole st_mode, whose permission bits the S_IS macros ignore. A socket, for one,
    // falls through to the last wording.
    const char* reason = S_ISDIR(kind)                    ? std::strerror(EISDIR)
                         : S_ISCHR(kind) || S_ISBLK(kind) ? "Is a device, not a file"
                         : S_ISFIFO(kind)                 ? "Is a FIFO, not a file"
                                                          : "Not a plain file";
    failWithCause(5, operation, name, reason);
}

// Holds one path at a time: a second call forgets the first file without removing it.
void holdAsReplacement(const std::string& path) { pendingReplacement = path; }

void letGoOfReplacement() { pendingReplacement.clear(); }

// ---- Open files.

int openPlainFile(const std::string& path, std::string_view name, std::string_view operation) {
    // O_NONBLOCK lets the open of a FIFO with no writer return at once; it makes no difference to
    // reading a plain file.
    int fd = sysOpen(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) failToOpen(errno, operation, name, path);
    struct stat info;
    // The kind is asked of the descriptor, not the path, so it is that of the file really opened
    // even if the name has since been given to another.
    if (sysFstat(fd, info) != 0) failSystemCall(errno, operation, name, path);
    if (!S_ISREG(info.st_mode)) refuseToOpen(info.st_mode, operation, name);
    return fd;
}

int openToReadThrough(const std::string& path, std::string_view operation, bool& stream,
                      std::int64_t& size) {
    int fd = sysOpen(path, O_RDONLY);
    if (fd < 0) failToOpen(errno, operation, path, path);
    struct stat info;
    if (sysFstat(fd, info) != 0) failSystemCall(errno, operation, path, path);
    // A device would be read without end (/dev/zero) or wait on a terminal.
    if (S_ISDIR(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        refuseToOpen(info.st_mode, operation, path);
    // What is left besides a plain file is a pipe or FIFO, whose st_size says nothing about how
    // much will come.
    stream = !S_ISREG(info.st_mode);
    size = info.st_size;
    return fd;
}

std::size_t readBytes(int fd, char* data, std::size_t size, std::string_view name,
                      const std::string& path) {
    // A single read, which may return fewer bytes than asked before the end; a caller needing them
    // all must loop until 0.
    ssize_t got = sysRead(fd, data, size);
    if (got < 0) failSystemCall(errno, "read", name, path);
    return static_cast<std::size_t>(got);
}

void writeBytes(int fd, std::string_view bytes, std::string_view name, const std::string& path) {
    while (!bytes.empty()) {
        // A write may take only part: of 10 bytes with 4 taken, the next turn offers the last 6.
        ssize_t put = sysWrite(fd, bytes.data(), bytes.size());
        if (put < 0) failSystemCall(errno, "write", name, path);
        // Without this a write that takes nothing would repeat for ever.
        if (put == 0) failFileOperation(101, "write", name);
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

void closeDescriptor(int fd, std::string_view name, const std::string& path) {
    if (sysClose(fd) != 0) failSystemCall(errno, "closeFile", name, path);
}

void writeBytesAt(int fd, std::string_view bytes, std::int64_t offset, std::string_view name,
                  const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Both the data and the offset advance by done: 10 bytes at offset 100 with 4 written
        // continue with 6 at 104. The descriptor's own position is neither used nor moved.
        ssize_t put = sysPwrite(fd, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(offset + done));
        if (put < 0) failSystemCall(errno, "write", name, path);
        if (put == 0) failFileOperation(101, "write", name);
        done += static_cast<std::size_t>(put);
    }
}

long readAt(int fd, char* data, std::size_t size, std::int64_t offset) {
    // pread leaves the shared position alone, so several threads can read pieces of one
    // descriptor, as readFrom in the journal does.
    return sysPread(fd, data, size, static_cast<off_t>(offset));
}

long writeAt(int fd, const char* data, std::size_t size, std::int64_t offset) {
    return sysPwrite(fd, data, size, static_cast<off_t>(offset));
}

void startWriteback(int fd, std::int64_t from, std::int64_t to, std::string_view name,
                    const std::string& path) {
    // The call takes a length, not an end: from 4096 to 12288 becomes 8192 bytes at 4096.
    if (sysStartWriteback(fd, static_cast<off_t>(from), static_cast<off_t>(to - from)) != 0)
        failSystemCall(errno, "fsync", name, path);
}

void reserveRoom(int fd, std::int64_t length, std::string_view name, const std::string& path) {
    // EOPNOTSUPP only means the file system cannot reserve, so the writes go on without it; a full
    // disk still ends the program.
    if (sysReserveRoom(fd, static_cast<off_t>(length)) != 0 && errno != EOPNOTSUPP)
        failSystemCall(errno, "write", name, path);
}

void cutToLength(int fd, std::int64_t length, std::string_view name, const std::string& path) {
    // A length beyond the end would lengthen the file with zero bytes, so callers pass one within
    // it. The file position stays where it was.
    if (sysFtruncate(fd, static_cast<off_t>(length)) < 0)
        failSystemCall(errno, "write", name, path);
}

void moveToOffset(int fd, std::int64_t offset, std::string_view name, const std::string& path) {
    if (sysLseek(fd, static_cast<off_t>(offset)) < 0) failSystemCall(errno, "write", name, path);
}

int duplicateDescriptor(int fd, std::string_view operation, std::string_view name,
                        const std::string& path) {
    // The copy shares its file position with fd, so moveToOffset on either moves both; each must
    // be closed by itself.
    int copy = sysDup(fd);
    if (copy < 0) failSystemCall(errno, operation, name, path);
    return copy;
}

FileFacts factsOf(int fd, std::string_view operation, std::string_view name,
                  const std::string& path) {
    struct stat info {};
    if (sysFstat(fd, info) != 0) failSystemCall(errno, operation, name, path);
    FileFacts facts;
    facts.size = info.st_size;
    facts.device = info.st_dev;
    facts.inode = info.st_ino;
    // Widened before multiplying so the product is computed in 64 bits: 2 s and 5 ns give
    // 2000000005. Change time, unlike modification time, cannot be set back by utimensat, but a
    // chmod also moves it.
    facts.changed =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return facts;
}

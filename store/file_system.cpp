#include "store/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/os_errors.h"
#include "console/program_end.h"
#include "store/system_calls.h"

namespace {

// The file made for a replacement while it is not yet in its place.
std::string pendingReplacement;

}  // namespace

// ---- Failures.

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

void failSystemCall(int error, std::string_view operation, std::string_view name,
                    const std::string& path) {
    failFileOperation(osErrorNumber(error, path), operation, name);
}

void holdAsReplacement(const std::string& path) { pendingReplacement = path; }

void letGoOfReplacement() { pendingReplacement.clear(); }

// ---- Open files.

int openPlainFile(const std::string& path, std::string_view name, std::string_view operation) {
    int fd = sysOpen(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) failSystemCall(errno, operation, name, path);
    struct stat info;
    if (sysFstat(fd, info) != 0) failSystemCall(errno, operation, name, path);
    if (!S_ISREG(info.st_mode)) failFileOperation(5, operation, name);
    return fd;
}

int openToReadThrough(const std::string& path, std::string_view operation, bool& stream,
                      std::int64_t& size) {
    int fd = sysOpen(path, O_RDONLY);
    if (fd < 0) failSystemCall(errno, operation, path, path);
    struct stat info;
    if (sysFstat(fd, info) != 0) failSystemCall(errno, operation, path, path);
    if (S_ISDIR(info.st_mode)) failFileOperation(5, operation, path);
    stream = !S_ISREG(info.st_mode);
    size = info.st_size;
    return fd;
}

std::size_t readBytes(int fd, char* data, std::size_t size, std::string_view name,
                      const std::string& path) {
    ssize_t got = sysRead(fd, data, size);
    if (got < 0) failSystemCall(errno, "read", name, path);
    return static_cast<std::size_t>(got);
}

void writeBytes(int fd, std::string_view bytes, std::string_view name, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t put = sysWrite(fd, bytes.data(), bytes.size());
        if (put < 0) failSystemCall(errno, "write", name, path);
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
        ssize_t put = sysPwrite(fd, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(offset + done));
        if (put < 0) failSystemCall(errno, "write", name, path);
        if (put == 0) failFileOperation(101, "write", name);
        done += static_cast<std::size_t>(put);
    }
}

long readAt(int fd, char* data, std::size_t size, std::int64_t offset) {
    return sysPread(fd, data, size, static_cast<off_t>(offset));
}

long writeAt(int fd, const char* data, std::size_t size, std::int64_t offset) {
    return sysPwrite(fd, data, size, static_cast<off_t>(offset));
}

void cutToLength(int fd, std::int64_t length, std::string_view name, const std::string& path) {
    if (sysFtruncate(fd, static_cast<off_t>(length)) < 0)
        failSystemCall(errno, "write", name, path);
}

void moveToOffset(int fd, std::int64_t offset, std::string_view name, const std::string& path) {
    if (sysLseek(fd, static_cast<off_t>(offset)) < 0) failSystemCall(errno, "write", name, path);
}

int duplicateDescriptor(int fd, std::string_view operation, std::string_view name,
                        const std::string& path) {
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
    facts.changed =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return facts;
}

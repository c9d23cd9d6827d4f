/*
 * Wraps system calls on files in the same steps: ask faultDue() whether this call is to fail,
 * refuse a name with a NUL byte where a std::string is taken, then make the call. The fault check
 * comes first, so a call is counted even when its name is refused. It runs once per wrapper call,
 * outside the EINTR loops, so retries add nothing to the count.
 */
#include "store/system_calls.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "store/fault_counter.h"

bool unusableName(const std::string& path) {
    if (path.find('\0') == std::string::npos) return false;
    errno = ENOENT;
    return true;
}

int sysStat(const std::string& path, struct stat& info) {
    if (faultDue() || unusableName(path)) return -1;
    return ::stat(path.c_str(), &info);
}

int sysLstat(const char* path, struct stat& info) {
    if (faultDue()) return -1;
    return ::lstat(path, &info);
}

int sysFstat(int fd, struct stat& info) {
    if (faultDue()) return -1;
    return ::fstat(fd, &info);
}

int sysOpen(const std::string& path, int flags, mode_t mode) {
    if (faultDue() || unusableName(path)) return -1;
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t sysRead(int fd, char* data, std::size_t size) {
    if (faultDue()) return -1;
    ssize_t got;
    // EINTR comes only when no byte has moved, so a retry loses nothing. A short count, or 0 at
    // the end of the file, goes back to the caller as it is.
    do got = ::read(fd, data, size);
    while (got < 0 && errno == EINTR);
    return got;
}

// May take fewer bytes than asked: if 60 of 100 went out, the caller has to send the other 40.
ssize_t sysWrite(int fd, const char* data, std::size_t size) {
    if (faultDue()) return -1;
    ssize_t put;
    do put = ::write(fd, data, size);
    while (put < 0 && errno == EINTR);
    return put;
}

ssize_t sysPread(int fd, char* data, std::size_t size, off_t offset) {
    if (faultDue()) return -1;
    ssize_t got;
    do got = ::pread(fd, data, size, offset);
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t sysPwrite(int fd, const char* data, std::size_t size, off_t offset) {
    if (faultDue()) return -1;
    ssize_t put;
    do put = ::pwrite(fd, data, size, offset);
    while (put < 0 && errno == EINTR);
    return put;
}

int sysFtruncate(int fd, off_t length) {
    if (faultDue()) return -1;
    int result;
    do result = ::ftruncate(fd, length);
    while (result < 0 && errno == EINTR);
    return result;
}

off_t sysLseek(int fd, off_t offset) {
    if (faultDue()) return -1;
    return ::lseek(fd, offset, SEEK_SET);
}

int sysFsync(int fd) {
    if (faultDue()) return -1;
    // Stands after the fault check, so a planned fault still strikes when flushes are skipped.
    if (diskFlushesSkipped()) return 0;
    return ::fsync(fd);
}

int sysStartWriteback(int fd, off_t from, off_t length) {
    if (faultDue()) return -1;
    if (diskFlushesSkipped()) return 0;
    return ::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
}

int sysReserveRoom(int fd, off_t length) {
    if (faultDue()) return -1;
    int result;
    do result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
    while (result < 0 && errno == EINTR);
    return result;
}

int sysFchmod(int fd, mode_t mode) {
    if (faultDue()) return -1;
    return ::fchmod(fd, mode);
}

int sysClose(int fd) {
    if (faultDue()) {
        // The descriptor is let go all the same, as a failed close does.
        int saved = errno;
        ::close(fd);
        // The close above may have changed errno; the caller is to see the fault's.
        errno = saved;
        return -1;
    }
    // Not retried on EINTR: Linux has released the number by then, and another thread may already
    // hold it for a different file.
    return ::close(fd);
}

int sysRename(const std::string& from, const std::string& to) {
    if (faultDue() || unusableName(from) || unusableName(to)) return -1;
    return ::rename(from.c_str(), to.c_str());
}

int sysUnlink(const std::string& path) {
    if (faultDue() || unusableName(path)) return -1;
    return ::unlink(path.c_str());
}

int sysDup(int fd) {
    if (faultDue()) return -1;
    // Both descriptors share one file offset, so sysLseek on one moves the other.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

int sysMemoryFile() {
    if (faultDue()) return -1;
    return ::memfd_create("marlek", MFD_CLOEXEC);
}

int sysMayWrite(const std::string& path) {
    if (faultDue() || unusableName(path)) return -1;
    // 0 means yes and -1 no, so the result must not be read as a truth value.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS);
}

bool sysRealPath(const std::string& path, std::string& resolved) {
    if (faultDue() || unusableName(path)) return false;
    // Given a null buffer, realpath allocates the result, which has to be freed once copied.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return false;
    resolved = real;
    std::free(real);
    return true;
}

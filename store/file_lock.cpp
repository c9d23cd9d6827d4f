#include "store/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "store/data_files.h"
#include "store/file_system.h"

namespace {

constexpr long pollMs = 5;
constexpr char waitNotice[] = "marlek: waiting for another copy of marlek to finish...\n";

bool lockWaitsAnnounced = false;

int openLockFile(const std::string& path) {
    // Never follows a link and never waits on a FIFO planted at the name. A
    // lock file of another user that this one may not write is locked
    // through a read-only descriptor: flock needs no more.
    constexpr int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd;
    do fd = ::open(path.c_str(), O_RDWR | flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        int writeError = errno;
        do fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno == ENOENT) errno = writeError;
    }
    return fd;
}

}  // namespace

void announceLockWaits(bool announced) { lockWaitsAnnounced = announced; }

FileLock::~FileLock() { releaseFileLock(*this); }

void takeFileLock(FileLock& lock, const std::string& directoryPrefix) {
    releaseFileLock(lock);
    const std::string path = lockPath(directoryPrefix);
    int fd = openLockFile(path);
    if (fd < 0) failToOpen(errno, "lockFile", path, path);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        failFileOperation(5, "lockFile", path);
    }
    // A bounded wait: try, and sleep a little while another copy holds it.
    timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    bool noticeDue = lockWaitsAnnounced;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            int error = errno;
            ::close(fd);
            failSystemCall(error, "lockFile", path, path);
        }
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= lockWaitMs) {
            ::close(fd);
            failFileOperation(lockTimeoutError, "lockFile", path);
        }
        if (noticeDue && waited >= lockNoticeMs) {
            noticeDue = false;
            // A standard error that is gone or full loses the notice, not the entry.
            [[maybe_unused]] ssize_t put = ::write(2, waitNotice, sizeof waitNotice - 1);
        }
        timespec pause{0, pollMs * 1000000};
        ::nanosleep(&pause, nullptr);
    }
    lock.fd = fd;
}

void releaseFileLock(FileLock& lock) {
    if (lock.fd < 0) return;
    // Closing the only descriptor lets the lock go.
    ::close(lock.fd);
    lock.fd = -1;
}

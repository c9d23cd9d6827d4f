#include "store/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "console/os_errors.h"
#include "console/program_end.h"
#include "store/file_faults.h"

namespace {

// ---- Fault injection: every system call below goes through one counter.

// Atomic: the log is read and copied by several threads at once.
std::atomic<int> operationCount = 0;
std::atomic<int> failAt = 0;
int failError = 0;
bool diskFlushesSkipped = false;

bool faultDue() {
    const int count = ++operationCount;
    int due = failAt.load();
    if (due != 0 && count == due && failAt.compare_exchange_strong(due, 0)) {
        errno = failError;
        return true;
    }
    return false;
}

// A name holding a NUL byte would reach the system cut short, naming another
// file: it names none.
bool unusableName(const std::string& path) {
    if (path.find('\0') == std::string::npos) return false;
    errno = ENOENT;
    return true;
}

int sysStat(const std::string& path, struct stat& info) {
    if (faultDue() || unusableName(path)) return -1;
    return ::stat(path.c_str(), &info);
}

int sysFstat(int fd, struct stat& info) {
    if (faultDue()) return -1;
    return ::fstat(fd, &info);
}

int sysOpen(const std::string& path, int flags, mode_t mode = 0) {
    if (faultDue() || unusableName(path)) return -1;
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

ssize_t sysPwrite(int fd, const char* data, std::size_t size, off_t offset) {
    if (faultDue()) return -1;
    ssize_t put;
    do put = ::pwrite(fd, data, size, offset);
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
    if (faultDue() || unusableName(from) || unusableName(to)) return -1;
    return ::rename(from.c_str(), to.c_str());
}

int sysUnlink(const std::string& path) {
    if (faultDue() || unusableName(path)) return -1;
    return ::unlink(path.c_str());
}

int sysDup(int fd) {
    if (faultDue()) return -1;
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// ---- Names.

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The directory part of a name, with its trailing "/"; empty for a name in
// the current directory.
std::string directoryPrefixOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The entries of a directory whose names equal base, letter case aside.
std::vector<std::string> entriesNamed(const std::string& prefix, const std::string& base) {
    std::vector<std::string> found;
    if (base.empty()) return found;
    DIR* directory = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (directory == nullptr) return found;
    while (dirent* item = ::readdir(directory))
        if (::strcasecmp(item->d_name, base.c_str()) == 0) found.push_back(prefix + item->d_name);
    ::closedir(directory);
    return found;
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
    if (unusableName(name)) return ENOENT;
    std::string prefix = directoryPrefixOf(name);
    std::vector<std::string> matches = entriesNamed(prefix, name.substr(prefix.size()));
    if (matches.empty()) return ENOENT;
    path = matches.front();
    if (sysStat(path, info) != 0) return errno;
    return 0;
}

// The file made by createReplacementFile while it is not yet in its place.
std::string pendingReplacement;

// Opens path, a file found for name, for reading. Never waits on a FIFO;
// anything but a plain file is refused.
int openPlainFile(const std::string& path, const std::string& name, std::string_view operation) {
    int fd = sysOpen(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) failSystemCall(errno, operation, name, path);
    // A directory opens and reads as empty: it is refused, as is anything
    // else that is not a plain file.
    struct stat info;
    if (sysFstat(fd, info) != 0) failSystemCall(errno, operation, name, path);
    if (!S_ISREG(info.st_mode)) failFileOperation(5, operation, name);
    return fd;
}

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

// ---- Files.

// Names are used whole: one made from a long data directory and a file name
// is never cut to another file's name.
std::string fileNameOf(std::string_view name) { return std::string(name); }

bool fileExists(std::string_view name) {
    std::string cut = fileNameOf(name);
    std::string path;
    struct stat info;
    int error = findExisting(cut, path, info);
    if (error == ENOENT || error == ENOTDIR) return false;
    if (error != 0) failSystemCall(error, "fileExists", cut, cut);
    return S_ISREG(info.st_mode);
}

bool fileToRead(const std::string& path) {
    if (fileExists(path)) return true;
    struct stat info;
    std::string name = fileNameOf(path);
    if (::lstat(name.c_str(), &info) != 0) {
        int error = errno;
        if (error == ENOENT && osErrorNumber(error, name) == 2) return false;
        failSystemCall(error, "fileExists", path, name);
    }
    if (S_ISLNK(info.st_mode)) failFileOperation(2, "followLink", path);
    failFileOperation(5, "fileExists", path);
}

OpenedFile openExisting(const std::string& name, std::string_view operation) {
    OpenedFile file;
    struct stat info;
    int error = findExisting(name, file.path, info);
    if (error != 0) failSystemCall(error, operation, name, name);
    file.fd = openPlainFile(file.path, name, operation);
    return file;
}

OpenedFile createFile(const std::string& name, std::string_view operation) {
    setAsideFileSizeSignal();
    OpenedFile file;
    struct stat info;
    int error = findExisting(name, file.path, info);
    if (error == ENOENT) {
        file.path = name;  // a new file takes the name as the program spells it
    } else if (error != 0) {
        failSystemCall(error, operation, name, name);
    } else if (!S_ISREG(info.st_mode)) {
        failFileOperation(5, operation, name);  // a directory, a FIFO, a device
    }
    file.fd = sysOpen(file.path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
    if (file.fd < 0) failSystemCall(errno, operation, name, file.path);
    return file;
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
    int result;
    do result = ::ftruncate(fd, static_cast<off_t>(length));
    while (result < 0 && errno == EINTR);
    if (result < 0) failSystemCall(errno, "write", name, path);
}

void moveToOffset(int fd, std::int64_t offset, std::string_view name, const std::string& path) {
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        failSystemCall(errno, "write", name, path);
}

void eraseFile(std::string_view name) {
    std::string cut = fileNameOf(name);
    std::string path;
    struct stat info;
    int error = findExisting(cut, path, info);
    if (error != 0) failSystemCall(error, "eraseFile", cut, cut);
    if (sysUnlink(path) != 0) failSystemCall(errno, "eraseFile", cut, path);
}

void renameFile(std::string_view oldName, std::string_view newName) {
    std::string oldCut = fileNameOf(oldName);
    std::string newCut = fileNameOf(newName);
    std::string oldPath;
    std::string newPath;
    struct stat info;
    int error = findExisting(oldCut, oldPath, info);
    if (error != 0) failSystemCall(error, "renameFile", oldCut, oldCut);
    // A rename never replaces another file; a replacement is for that.
    error = findExisting(newCut, newPath, info);
    if (error == 0 && newPath != oldPath) failFileOperation(5, "renameFile", oldCut);
    if (error != 0 && error != ENOENT) failSystemCall(error, "renameFile", oldCut, newCut);
    if (sysRename(oldPath, newCut) != 0) failSystemCall(errno, "renameFile", oldCut, newCut);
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

// ---- Rewriting a file in place.

namespace {

// A symbolic link is followed to the end of its chain, so the file it names
// is the one replaced and the link stays a link. A dangling link, or a loop,
// ends the operation: writing through it would put a new log wherever the
// link happens to point.
void followLink(Rewrite& rewrite) {
    char* real = ::realpath(rewrite.path.c_str(), nullptr);
    if (real == nullptr) {
        int error = errno;
        failFileOperation(error == ENOENT ? 2 : osErrorNumber(error, rewrite.path), "followLink",
                          rewrite.name);
    }
    rewrite.path = real;
    std::free(real);
    rewrite.followedLink = true;
}

// The file of the rewrite as it stands under the lock.
void lookAtTarget(Rewrite& rewrite) {
    struct stat info;
    if (sysStat(rewrite.path, info) != 0) {
        if (errno == ENOENT && !rewrite.followedLink) return;  // a new file
        failSystemCall(errno, "replaceFile", rewrite.name, rewrite.path);
    }
    // A directory, a FIFO or a device is no file to replace.
    if (!S_ISREG(info.st_mode)) failFileOperation(5, "replaceFile", rewrite.name);
    // A file the user may not write is not replaced behind its owner's back,
    // even where the directory would allow it. Root passes.
    if (::faccessat(AT_FDCWD, rewrite.path.c_str(), W_OK, AT_EACCESS) != 0)
        failSystemCall(errno, "replaceFile", rewrite.name, rewrite.path);
    rewrite.exists = true;
    rewrite.mode = info.st_mode & 07777;
    rewrite.owner = info.st_uid;
    rewrite.group = info.st_gid;
}

// Removes whatever stands at the temporary file's name, in any letter case:
// left by a crash or planted. A file or a link goes (removing a link leaves
// its target alone); anything else ends the operation with the log as it was.
void clearTemporaryName(const std::string& tempPath, std::string_view tempName) {
    std::string prefix = directoryPrefixOf(tempPath);
    for (const std::string& stale : entriesNamed(prefix, tempPath.substr(prefix.size()))) {
        struct stat info;
        if (::lstat(stale.c_str(), &info) != 0) {
            if (errno == ENOENT) continue;
            failSystemCall(errno, "createForWriting", tempName, stale);
        }
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
            failFileOperation(5, "createForWriting", tempName);
        if (sysUnlink(stale) != 0 && errno != ENOENT)
            failSystemCall(errno, "createForWriting", tempName, stale);
    }
}

// The mode of the file replaced, and its owner and group as far as this user
// may give them; a new file gets 0666 less the umask, as a plain create would.
void takeOverModeAndOwner(int fd, const Rewrite& rewrite, std::string_view tempName,
                          const std::string& tempPath) {
    mode_t mode = static_cast<mode_t>(rewrite.mode);
    if (rewrite.exists) {
        // Owner and group first: a change of owner clears the set-id bits.
        if (::fchown(fd, rewrite.owner, rewrite.group) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), rewrite.group);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) failSystemCall(errno, "replaceFile", tempName, tempPath);
}

}  // namespace

void beginRewrite(Rewrite& rewrite, std::string_view name) {
    rewrite.name = fileNameOf(name);
    rewrite.path = rewrite.name;
    rewrite.followedLink = false;
    rewrite.exists = false;
    // The name on disk, letter case aside; a link is not followed here.
    std::string prefix = directoryPrefixOf(rewrite.name);
    struct stat info;
    bool found = !unusableName(rewrite.name) && ::lstat(rewrite.name.c_str(), &info) == 0;
    if (!found && !unusableName(rewrite.name)) {
        std::vector<std::string> matches = entriesNamed(prefix, rewrite.name.substr(prefix.size()));
        if (!matches.empty() && ::lstat(matches.front().c_str(), &info) == 0) {
            rewrite.path = matches.front();
            found = true;
        }
    }
    if (found && S_ISLNK(info.st_mode)) followLink(rewrite);
    takeFileLock(rewrite.lock, directoryPrefixOf(rewrite.path));
    lookAtTarget(rewrite);
}

void endRewrite(Rewrite& rewrite) { releaseFileLock(rewrite.lock); }

std::string replacementPath(const Rewrite& rewrite, std::string_view tempName) {
    std::string temp = fileNameOf(tempName);
    // Beside the file replaced, so that the rename stays in one directory.
    if (!rewrite.followedLink) return temp;
    return directoryPrefixOf(rewrite.path) + temp.substr(directoryPrefixOf(temp).size());
}

OpenedFile createReplacementFile(const Rewrite& rewrite, std::string_view tempName) {
    setAsideFileSizeSignal();
    OpenedFile file;
    file.path = replacementPath(rewrite, tempName);
    // Made afresh and this user's alone: no one else can hold it open, put a
    // link or a FIFO in its place, or read it while it is written.
    for (int attempt = 0; file.fd < 0; ++attempt) {
        clearTemporaryName(file.path, tempName);
        file.fd = sysOpen(file.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (file.fd >= 0) break;
        if (errno != EEXIST) failSystemCall(errno, "createForWriting", tempName, file.path);
        // Something came back at the name between the removal and the create.
        if (attempt == 3) failFileOperation(5, "createForWriting", tempName);
    }
    pendingReplacement = file.path;
    return file;
}

void commitReplacement(int fd, std::string_view rest, std::string_view tempName,
                       const std::string& tempPath, const Rewrite& rewrite) {
    holdSignals();
    // Any failure before the rename goes through failFileOperation, which
    // removes the unfinished file; the old target stands as it was.
    pendingReplacement = tempPath;
    writeBytes(fd, rest, tempName, tempPath);
    takeOverModeAndOwner(fd, rewrite, tempName, tempPath);
    if (sysFsync(fd) != 0) failSystemCall(errno, "fsync", tempName, tempPath);
    closeDescriptor(fd, tempName, tempPath);
    if (sysRename(tempPath, rewrite.path) != 0)
        failSystemCall(errno, "renameFile", tempName, rewrite.path);
    pendingReplacement.clear();

    // The rename is only durable once the directory itself is on disk.
    // A failure here is told by the file replaced, whose directory it is.
    std::string directory = directoryOf(rewrite.path);
    int dirFd = sysOpen(directory, O_RDONLY | O_DIRECTORY);
    if (dirFd < 0) failSystemCall(errno, "fsyncDirectory", rewrite.name, directory);
    if (sysFsync(dirFd) != 0) {
        int saved = errno;
        ::close(dirFd);
        failSystemCall(saved, "fsyncDirectory", rewrite.name, directory);
    }
    if (sysClose(dirFd) != 0) failSystemCall(errno, "fsyncDirectory", rewrite.name, directory);
    releaseSignals();
}

void holdAsReplacement(const std::string& path) { pendingReplacement = path; }

int openRewriteTarget(const Rewrite& rewrite, std::string_view operation) {
    return openPlainFile(rewrite.path, rewrite.name, operation);
}

void eraseRewriteTarget(const Rewrite& rewrite, std::string_view tempName) {
    if (rewrite.followedLink) {
        // The link stays a link: the file it names is left empty.
        OpenedFile empty = createReplacementFile(rewrite, tempName);
        commitReplacement(empty.fd, {}, tempName, empty.path, rewrite);
        return;
    }
    clearTemporaryName(replacementPath(rewrite, tempName), tempName);
    pendingReplacement.clear();
    if (!rewrite.exists) return;
    if (sysUnlink(rewrite.path) != 0)
        failSystemCall(errno, "eraseFile", rewrite.name, rewrite.path);
}

// ---- Tests.

void planFault(FaultPlan plan) {
    failAt = plan.failAt;
    failError = plan.error;
    operationCount = 0;
}

int fileOperationsSinceLastPlan() { return operationCount; }

void skipDiskFlushes(bool skip) { diskFlushesSkipped = skip; }

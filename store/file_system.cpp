#include "store/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/os_errors.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "store/file_faults.h"

namespace {

constexpr std::size_t maxNameLength = 79;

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

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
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

// The file made by createReplacementFile while it is not yet in its place.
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

void failSystemCall(int error, std::string_view operation, std::string_view name, const std::string& path) {
    failFileOperation(osErrorNumber(error, path), operation, name);
}

// ---- Files.

std::string fileNameOf(std::string_view name) { return std::string(name.substr(0, maxNameLength)); }

bool fileExists(std::string_view name) {
    std::string cut = fileNameOf(name);
    std::string path;
    struct stat info;
    int error = findExisting(cut, path, info);
    if (error == ENOENT || error == ENOTDIR) return false;
    if (error != 0) failSystemCall(error, "fileExists", cut, cut);
    return S_ISREG(info.st_mode);
}

OpenedFile openExisting(const std::string& name, std::string_view operation) {
    OpenedFile file;
    struct stat info;
    int error = findExisting(name, file.path, info);
    if (error != 0) failSystemCall(error, operation, name, name);
    file.fd = sysOpen(file.path, O_RDONLY);
    if (file.fd < 0) failSystemCall(errno, operation, name, file.path);
    // A directory opens and reads as empty: it is refused, as is anything
    // else that is not a plain file.
    if (sysFstat(file.fd, info) != 0) failSystemCall(errno, operation, name, file.path);
    if (!S_ISREG(info.st_mode)) failFileOperation(5, operation, name);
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
    } else if (S_ISDIR(info.st_mode)) {
        failFileOperation(5, operation, name);
    }
    file.fd = sysOpen(file.path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file.fd < 0) failSystemCall(errno, operation, name, file.path);
    return file;
}

OpenedFile createReplacementFile(const std::string& name, std::string_view operation) {
    OpenedFile file = createFile(name, operation);
    pendingReplacement = file.path;
    return file;
}

std::size_t readBytes(int fd, char* data, std::size_t size, std::string_view name, const std::string& path) {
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

void commitReplacement(int fd, std::string_view rest, std::string_view tempName, const std::string& tempPath,
                       std::string_view target) {
    holdSignals();
    // Any failure before the rename goes through failFileOperation, which
    // removes the unfinished file; the old target stands as it was.
    pendingReplacement = tempPath;
    writeBytes(fd, rest, tempName, tempPath);
    if (sysFsync(fd) != 0) failSystemCall(errno, "fsync", tempName, tempPath);
    closeDescriptor(fd, tempName, tempPath);

    // The target keeps the name it has on disk, whatever its letter case.
    std::string targetName = fileNameOf(target);
    std::string targetPath;
    struct stat info;
    int error = findExisting(targetName, targetPath, info);
    if (error == ENOENT) targetPath = targetName;
    else if (error != 0) failSystemCall(error, "renameFile", targetName, targetName);
    if (sysRename(tempPath, targetPath) != 0) failSystemCall(errno, "renameFile", tempName, targetPath);
    pendingReplacement.clear();

    // The rename is only durable once the directory itself is on disk.
    // A failure here is told by the file replaced, whose directory it is.
    std::string directory = directoryOf(targetPath);
    int dirFd = sysOpen(directory, O_RDONLY | O_DIRECTORY);
    if (dirFd < 0) failSystemCall(errno, "fsyncDirectory", targetName, directory);
    if (sysFsync(dirFd) != 0) {
        int saved = errno;
        ::close(dirFd);
        failSystemCall(saved, "fsyncDirectory", targetName, directory);
    }
    if (sysClose(dirFd) != 0) failSystemCall(errno, "fsyncDirectory", targetName, directory);
    releaseSignals();
}

// ---- Tests.

void planFault(FaultPlan plan) {
    failAt = plan.failAt;
    failError = plan.error;
    operationCount = 0;
}

int fileOperationsSinceLastPlan() { return operationCount; }

void skipDiskFlushes(bool skip) { diskFlushesSkipped = skip; }

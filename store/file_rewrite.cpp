#include "store/file_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "console/os_errors.h"
#include "console/program_end.h"
#include "store/file_names.h"
#include "store/system_calls.h"

namespace {

// A symbolic link is followed to the end of its chain, so the file it names
// is the one replaced and the link stays a link. A dangling link, or a loop,
// ends the operation: writing through it would put a new log wherever the
// link happens to point.
void followLink(Rewrite& rewrite) {
    std::string real;
    if (!sysRealPath(rewrite.path, real)) {
        int error = errno;
        // A link to nothing is error 2, whatever its directory.
        if (error == ENOENT) failToOpen(ENOENT, "followLink", rewrite.name, rewrite.name);
        failToOpen(error, "followLink", rewrite.name, rewrite.path);
    }
    rewrite.path = real;
    rewrite.followedLink = true;
}

// The name on disk, letter case aside; a link is not followed here. A
// failed look only sends the search on to the other spellings, and then to
// the lock.
void findRewriteTarget(Rewrite& rewrite) {
    std::string path;
    struct stat info;
    if (findName(rewrite.name, path, info, NameLook::lstat) != 0) return;
    rewrite.path = path;
    if (S_ISLNK(info.st_mode)) followLink(rewrite);
}

// The file of the rewrite as it stands under the lock; only a rewrite asks
// whether the user may write it, as a look that only reads may not.
void lookAtTarget(Rewrite& rewrite, bool writing) {
    struct stat info;
    if (sysStat(rewrite.path, info) != 0) {
        if (errno == ENOENT && !rewrite.followedLink) return;  // a new file
        failToOpen(errno, "replaceFile", rewrite.name, rewrite.path);
    }
    // A directory, a FIFO or a device is no file to replace.
    if (!S_ISREG(info.st_mode)) refuseToOpen(info.st_mode, "replaceFile", rewrite.name);
    // A file the user may not write is not replaced behind its owner's back,
    // even where the directory would allow it. Root passes.
    if (writing && sysMayWrite(rewrite.path) != 0)
        failToOpen(errno, "replaceFile", rewrite.name, rewrite.path);
    rewrite.exists = true;
    rewrite.device = info.st_dev;
    rewrite.inode = info.st_ino;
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
        if (sysLstat(stale.c_str(), info) != 0) {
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
        // Not counted by the fault plan: a refusal is met by keeping what
        // the user may give.
        if (::fchown(fd, rewrite.owner, rewrite.group) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), rewrite.group);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (sysFchmod(fd, mode) != 0) failSystemCall(errno, "replaceFile", tempName, tempPath);
}

std::string replacementPath(const Rewrite& rewrite, std::string_view tempName) {
    std::string temp(tempName);
    // Beside the file replaced, so that the rename stays in one directory.
    if (!rewrite.followedLink) return temp;
    return directoryPrefixOf(rewrite.path) + temp.substr(directoryPrefixOf(temp).size());
}

// The rename is only durable once the directory itself is on disk. A
// failure here is told by the file replaced, whose directory it is.
void flushDirectory(const Rewrite& rewrite) {
    std::string directory = directoryOf(rewrite.path);
    int dirFd = sysOpen(directory, O_RDONLY | O_DIRECTORY);
    if (dirFd < 0) failSystemCall(errno, "fsyncDirectory", rewrite.name, directory);
    if (sysFsync(dirFd) != 0) {
        int saved = errno;
        ::close(dirFd);
        failSystemCall(saved, "fsyncDirectory", rewrite.name, directory);
    }
    if (sysClose(dirFd) != 0) failSystemCall(errno, "fsyncDirectory", rewrite.name, directory);
}

}  // namespace

namespace {

// The file at name, found afresh: its name on disk, letter case aside.
void startRewrite(Rewrite& rewrite, std::string_view name) {
    rewrite.name = name;
    rewrite.path = rewrite.name;
    rewrite.followedLink = false;
    rewrite.exists = false;
    findRewriteTarget(rewrite);
}

}  // namespace

void beginRewrite(Rewrite& rewrite, std::string_view name) {
    startRewrite(rewrite, name);
    takeFileLock(rewrite.lock, directoryPrefixOf(rewrite.path));
    lookAtTarget(rewrite, true);
}

void lookBeforeRewrite(Rewrite& rewrite, std::string_view name) {
    startRewrite(rewrite, name);
    lookAtTarget(rewrite, false);
}

void lookInTurn(Rewrite& rewrite, std::string_view name) {
    startRewrite(rewrite, name);
    lookAtTarget(rewrite, true);
}

void endRewrite(Rewrite& rewrite) { releaseFileLock(rewrite.lock); }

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
        if (errno != EEXIST) failToOpen(errno, "createForWriting", tempName, file.path);
        // Something came back at the name between the removal and the create.
        if (attempt == 3) failFileOperation(5, "createForWriting", tempName);
    }
    holdAsReplacement(file.path);
    return file;
}

void commitReplacement(int fd, std::string_view rest, std::string_view tempName,
                       const std::string& tempPath, const Rewrite& rewrite) {
    holdSignals();
    // Any failure before the rename goes through failFileOperation, which
    // removes the unfinished file; the old target stands as it was.
    holdAsReplacement(tempPath);
    writeBytes(fd, rest, tempName, tempPath);
    takeOverModeAndOwner(fd, rewrite, tempName, tempPath);
    if (sysFsync(fd) != 0) failSystemCall(errno, "fsync", tempName, tempPath);
    closeDescriptor(fd, tempName, tempPath);
    if (sysRename(tempPath, rewrite.path) != 0)
        failSystemCall(errno, "renameFile", tempName, rewrite.path);
    letGoOfReplacement();
    flushDirectory(rewrite);
    releaseSignals();
}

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
    letGoOfReplacement();
    if (!rewrite.exists) return;
    if (sysUnlink(rewrite.path) != 0)
        failSystemCall(errno, "eraseFile", rewrite.name, rewrite.path);
}

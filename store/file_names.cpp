/*
 * Finds the entry on disk that a name means, letter case aside, and opens, creates, removes or
 * renames files by it. These operations go through findName, which tries the exact spelling and
 * then scans the name's directory with entriesNamed. The path found is kept apart from the
 * caller's spelling, which goes into failure reports. createFile and renameFile take ENOENT as
 * leave to use a new name.
 */
#include "store/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>

#include <cerrno>

#include "console/os_errors.h"
#include "store/system_calls.h"

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/a.dat" the slash stands at 0, and cutting there would give an empty string instead of
    // the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string directoryPrefixOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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

namespace {

int lookAt(const std::string& path, struct stat& info, NameLook look) {
    return look == NameLook::stat ? sysStat(path, info) : ::lstat(path.c_str(), &info);
}

}  // namespace

int findName(const std::string& name, std::string& path, struct stat& info, NameLook look) {
    if (look == NameLook::lstat && unusableName(name)) return ENOENT;
    if (lookAt(name, info, look) == 0) {
        path = name;
        return 0;
    }
    int error = errno;
    // For a stat look only ENOENT leads on to the scan; EACCES, say, is returned as it is, so a
    // refusal is not taken for an absent file.
    if (error != ENOENT && look == NameLook::stat) return error;
    if (unusableName(name)) return ENOENT;
    std::string prefix = directoryPrefixOf(name);
    // The prefix keeps its slash, so its length is where the last component starts:
    // "data/MARLEK.DAT" gives "data/" and "MARLEK.DAT", and the case of "data" itself is not
    // varied.
    std::vector<std::string> matches = entriesNamed(prefix, name.substr(prefix.size()));
    if (matches.empty()) return ENOENT;
    // When several entries differ only in case, the first one readdir gave is taken, an order the
    // system does not define. path is set only after this look succeeds.
    if (lookAt(matches.front(), info, look) != 0) return errno;
    path = matches.front();
    return 0;
}

bool fileExists(std::string_view name) {
    std::string path;
    return findFileToRead(std::string(name), path, NotAFile::isNone);
}

bool findFileToRead(const std::string& name, std::string& path, NotAFile notAFile) {
    struct stat info;
    int error = findName(name, path, info);
    if (error == 0 && S_ISREG(info.st_mode)) return true;
    if (error != 0 && error != ENOENT && error != ENOTDIR)
        failToOpen(error, "fileExists", name, name);
    if (notAFile == NotAFile::isNone) return false;
    // findName looked through links, so its ENOENT may mean a missing entry or a link to nothing;
    // looking at the link itself tells them apart.
    if (sysLstat(name.c_str(), info) != 0) {
        error = errno;
        if (error == ENOENT && osErrorNumber(error, name) == 2) return false;
        failToOpen(error, "fileExists", name, name);
    }
    // A link to nothing: the file it names is not there (error 2).
    if (S_ISLNK(info.st_mode)) failToOpen(ENOENT, "followLink", name, name);
    refuseToOpen(info.st_mode, "fileExists", name);
}

OpenedFile openExisting(const std::string& name, std::string_view operation) {
    OpenedFile file;
    struct stat info;
    int error = findName(name, file.path, info);
    if (error != 0) failToOpen(error, operation, name, name);
    file.fd = openPlainFile(file.path, name, operation);
    return file;
}

OpenedFile createFile(const std::string& name, std::string_view operation) {
    setAsideFileSizeSignal();
    OpenedFile file;
    struct stat info;
    int error = findName(name, file.path, info);
    if (error == ENOENT) {
        file.path = name;  // a new file takes the name as the program spells it
    } else if (error != 0) {
        failSystemCall(error, operation, name, name);
    } else if (!S_ISREG(info.st_mode)) {
        failFileOperation(5, operation, name);  // a directory, a FIFO, a device
    }
    // Should a FIFO without a reader appear between the look and this open, O_NONBLOCK makes the
    // open fail with ENXIO rather than wait.
    file.fd = sysOpen(file.path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
    if (file.fd < 0) failSystemCall(errno, operation, name, file.path);
    return file;
}

void eraseFiles(const std::vector<std::string>& names) {
    // An entry is told by its directory and by what stands in it (the link
    // itself, not what it names): a second name of an entry already removed
    // finds nothing there, while a hard link of the same file still stands.
    struct Entry {
        std::string path;
        dev_t directoryDevice, device;
        ino_t directoryInode, inode;
    };
    std::vector<Entry> entries;
    for (const std::string& name : names) {
        Entry entry;
        struct stat info;
        int error = findName(name, entry.path, info);
        if (error != 0) failSystemCall(error, "eraseFile", name, name);
        if (sysLstat(entry.path.c_str(), info) != 0)
            failSystemCall(errno, "eraseFile", name, entry.path);
        // Copied out now, because the look at the directory below overwrites info.
        entry.device = info.st_dev;
        entry.inode = info.st_ino;
        const std::string directory = directoryOf(entry.path);
        if (sysStat(directory, info) != 0) failSystemCall(errno, "eraseFile", name, directory);
        entry.directoryDevice = info.st_dev;
        entry.directoryInode = info.st_ino;
        entries.push_back(entry);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (sysUnlink(entries[i].path) == 0) continue;
        const int error = errno;
        bool removed = false;
        // For "w.dat" and "./w.dat" the second unlink gives ENOENT, entry 0 has the same four
        // numbers, and the name counts as done. Without such an earlier entry, ENOENT is a
        // failure.
        for (std::size_t j = 0; j < i && error == ENOENT; ++j)
            removed = removed || (entries[j].directoryDevice == entries[i].directoryDevice &&
                                  entries[j].directoryInode == entries[i].directoryInode &&
                                  entries[j].device == entries[i].device &&
                                  entries[j].inode == entries[i].inode);
        if (!removed) failSystemCall(error, "eraseFile", names[i], entries[i].path);
    }
}

void renameFile(std::string_view oldName, std::string_view newName) {
    const std::string oldWhole(oldName);
    const std::string newWhole(newName);
    std::string oldPath;
    std::string newPath;
    struct stat info;
    int error = findName(oldWhole, oldPath, info);
    if (error != 0) failSystemCall(error, "renameFile", oldWhole, oldWhole);
    // A rename never replaces another file; a replacement is for that.
    error = findName(newWhole, newPath, info);
    // Renaming "a.dat" to "A.DAT" misses the exact name, then finds "a.dat" itself, so both paths
    // are equal and a change of case alone passes.
    if (error == 0 && newPath != oldPath) failFileOperation(5, "renameFile", oldWhole);
    if (error != 0 && error != ENOENT) failSystemCall(error, "renameFile", oldWhole, newWhole);
    // The new name goes in as given, since newPath may hold the old spelling or nothing.
    if (sysRename(oldPath, newWhole) != 0) failSystemCall(errno, "renameFile", oldWhole, newWhole);
}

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

bool fileExists(std::string_view name) {
    const std::string whole(name);
    std::string path;
    struct stat info;
    int error = findExisting(whole, path, info);
    if (error == ENOENT || error == ENOTDIR) return false;
    if (error != 0) failToOpen(error, "fileExists", whole, whole);
    return S_ISREG(info.st_mode);
}

bool fileToRead(const std::string& path) {
    if (fileExists(path)) return true;
    struct stat info;
    if (sysLstat(path.c_str(), info) != 0) {
        int error = errno;
        if (error == ENOENT && osErrorNumber(error, path) == 2) return false;
        failToOpen(error, "fileExists", path, path);
    }
    // A link to nothing: the file it names is not there (error 2).
    if (S_ISLNK(info.st_mode)) failToOpen(ENOENT, "followLink", path, path);
    refuseToOpen(info.st_mode, "fileExists", path);
}

OpenedFile openExisting(const std::string& name, std::string_view operation) {
    OpenedFile file;
    struct stat info;
    int error = findExisting(name, file.path, info);
    if (error != 0) failToOpen(error, operation, name, name);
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
        int error = findExisting(name, entry.path, info);
        if (error != 0) failSystemCall(error, "eraseFile", name, name);
        if (sysLstat(entry.path.c_str(), info) != 0)
            failSystemCall(errno, "eraseFile", name, entry.path);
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
    int error = findExisting(oldWhole, oldPath, info);
    if (error != 0) failSystemCall(error, "renameFile", oldWhole, oldWhole);
    // A rename never replaces another file; a replacement is for that.
    error = findExisting(newWhole, newPath, info);
    if (error == 0 && newPath != oldPath) failFileOperation(5, "renameFile", oldWhole);
    if (error != 0 && error != ENOENT) failSystemCall(error, "renameFile", oldWhole, newWhole);
    if (sysRename(oldPath, newWhole) != 0) failSystemCall(errno, "renameFile", oldWhole, newWhole);
}

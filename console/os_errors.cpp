#include "console/os_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace {

bool directoryOfExists(std::string_view path) {
    // A name holding a NUL names no path the system can reach.
    if (path.find('\0') != std::string_view::npos) return false;
    auto slash = path.rfind('/');
    std::string directory = slash == std::string_view::npos ? "."
                            : slash == 0                    ? "/"
                                                            : std::string(path.substr(0, slash));
    struct stat info;
    return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int osErrorNumber(int error, std::string_view path) {
    switch (error) {
        case ENOENT: return directoryOfExists(path) ? 2 : 3;
        case ENOTDIR:
        case ELOOP: return 3;
        case EMFILE:
        case ENFILE: return 4;
        case EACCES:
        case EPERM:
        case EISDIR: return 5;
        case ENOSPC:
        case EFBIG:
        case EDQUOT: return 101;
        case EROFS: return 150;
        case ENXIO:  // a FIFO with no reader, a device node with no device
        case ENODEV: return 152;
        case EPIPE: return 160;  // the reader went away
        case EIO:
        case ECHILD: return 162;
        default: return error;
    }
}

void setAsideFileSizeSignal() {
    static bool done = false;
    if (done) return;
    std::signal(SIGXFSZ, SIG_IGN);
    done = true;
}

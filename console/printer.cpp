#include "console/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include "console/os_errors.h"
#include "console/program_end.h"
#include "console/terminal.h"

namespace {

constexpr const char* printerName = "LPT1";
constexpr const char* printLocation = "print LPT1";

int printerFd = -1;

[[noreturn]] void failPrint(int error) {
    runtimeError(osErrorNumber(error, printerName), printLocation);
}

// Non-blocking for the open alone: a FIFO without a reader fails at once
// instead of hanging the program. Writes then block as a printer's do.
// Only LPT1 itself is ever created, never what a link at LPT1 names: a link
// to a device node that is gone (a printer unplugged) is a printer that is
// not there, not a plain file to be made in its place.
int openPrinterFile() {
    constexpr int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    for (;;) {
        int fd = ::open(printerName, flags);
        if (fd >= 0 || errno == EINTR) {
            if (fd >= 0) return fd;
            continue;
        }
        if (errno != ENOENT) return -1;
        // O_EXCL does not follow a link: a dangling one gives EEXIST.
        fd = ::open(printerName, flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) return fd;
        if (errno == EINTR) continue;
        if (errno != EEXIST) return -1;
        struct stat link {};
        struct stat target {};
        if (::lstat(printerName, &link) == 0 && S_ISLNK(link.st_mode) &&
            ::stat(printerName, &target) != 0) {
            errno = ENXIO;
            return -1;
        }
        // Made by someone else meanwhile: open it as it is now.
    }
}

void openDevice() {
    // A reader that leaves must give a write error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    setAsideFileSizeSignal();
    const int fd = openPrinterFile();
    if (fd < 0) failPrint(errno);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(fd);
        failPrint(error);
    }
    printerFd = fd;
}

void writeAll(std::string_view bytes) {
    if (printerFd < 0) openDevice();
    while (!bytes.empty()) {
        // At most what a FIFO takes at once when it has room, so that a
        // stalled reader holds the program in the wait, where Ctrl-C works.
        waitUntilWritable(printerFd);
        const ssize_t written =
            ::write(printerFd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
        if (written < 0) {
            if (errno == EINTR) continue;
            failPrint(errno);
        }
        if (written == 0) failPrint(ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void printText(std::string_view text) { writeAll(text); }

void printLineEnd() { writeAll("\r\n"); }

void closePrinter() {
    if (printerFd >= 0) ::close(printerFd);
    printerFd = -1;
}

#include "console/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/program_end.h"

namespace {

constexpr const char* printerName = "LPT1";
constexpr const char* printLocation = "print LPT1";

int printerFd = -1;  // -1 when LPT1 could not be opened

// The DOS numbers a failed print ends with: 101 disk full (and a file grown
// past its limit), 162 hardware failure, 5 access denied, 105 file not open
// for output (the device could not be opened at start-up); anything else
// gives its own error number.
int printErrorNumber(int error) {
    switch (error) {
        case ENOSPC:
        case EFBIG:
            return 101;
        case EIO:
            return 162;
        case EACCES:
        case EPERM:
        case EROFS:
            return 5;
        default:
            return error > 0 && error < 256 ? error : 162;
    }
}

void writeAll(std::string_view bytes) {
    if (printerFd < 0) runtimeError(105, printLocation);
    while (!bytes.empty()) {
        const ssize_t written = ::write(printerFd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            runtimeError(printErrorNumber(errno), printLocation);
        }
        if (written == 0) runtimeError(101, printLocation);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void openPrinter() {
    closePrinter();
    // Non-blocking only for the open itself: a FIFO without a reader must not
    // hold up start-up. Writes block as a printer's do.
    const int fd =
        ::open(printerName, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ::close(fd);
        return;
    }
    printerFd = fd;
}

void printText(std::string_view text) { writeAll(text); }

void printChar(char character) { writeAll(std::string_view(&character, 1)); }

void printLineEnd() { writeAll("\r\n"); }

void closePrinter() {
    if (printerFd >= 0) ::close(printerFd);
    printerFd = -1;
}

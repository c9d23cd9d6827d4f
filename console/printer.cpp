#include "console/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/os_errors.h"
#include "console/program_end.h"

namespace {

constexpr const char* printerName = "LPT1";
constexpr const char* printLocation = "print LPT1";

int printerFd = -1;

[[noreturn]] void failPrint(int error) {
    runtimeError(osErrorNumber(error, printerName), printLocation);
}

void openDevice() {
    // A reader that leaves must give a write error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    setAsideFileSizeSignal();
    // Non-blocking for the open alone: a FIFO without a reader fails at once
    // instead of hanging the program. Writes then block as a printer's do.
    int fd;
    do fd = ::open(printerName, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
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
        const ssize_t written = ::write(printerFd, bytes.data(), bytes.size());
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

void printChar(char character) { writeAll(std::string_view(&character, 1)); }

void printLineEnd() { writeAll("\r\n"); }

void closePrinter() {
    if (printerFd >= 0) ::close(printerFd);
    printerFd = -1;
}

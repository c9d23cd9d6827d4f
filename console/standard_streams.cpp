#include "console/standard_streams.h"

#include <fcntl.h>

#include <cerrno>

#include "console/os_errors.h"
#include "console/program_end.h"

void guardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free number, which is fd: the ones below it
        // are open by now.
        int opened;
        do opened = ::open("/dev/null", O_RDONLY);
        while (opened < 0 && errno == EINTR);
        if (opened < 0) runtimeError(osErrorNumber(errno, "/dev/null"), "open /dev/null");
    }
}

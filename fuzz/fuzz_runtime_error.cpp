// The fuzz build's failure convention: instead of writing the line and
// ending the process, a failure goes back to the target as an exception, so
// the fuzzer can take the next input. The product's own convention
// (console/program_end.cpp) is left out of the fuzz binaries.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/program_end.h"
#include "fuzz/fuzz_support.h"

void runtimeError(int errorNumber, std::string_view location) {
    throw FuzzRuntimeError{errorNumber, std::string(location)};
}

// The reason in words goes to standard error only; the failure is the same.
void runtimeError(int errorNumber, std::string_view location, std::string_view) {
    runtimeError(errorNumber, location);
}

// The rest of what program_end.cpp defines. The targets neither end the
// program on purpose nor take signals, so an end is a failure like any other
// and holding signals has nothing to hold off.
void endProgram(int status) { throw FuzzRuntimeError{status, "endProgram"}; }
void holdSignals() {}
void releaseSignals() {}

const std::string& enterFuzzDirectory() {
    static const std::string& path = []() -> const std::string& {
        const std::string& made = processScratchPath("marlek-fuzz");
        if (::chdir(made.c_str()) != 0) {
            std::perror("fuzz directory");
            std::abort();
        }
        return made;
    }();
    return path;
}

void putFuzzFile(const std::string& name, std::string_view bytes) {
    if (!putFile(name, bytes)) propertyFailed("could not write the input file");
}

constexpr int watchedDescriptors = 32;

void noteOpenDescriptors(OpenDescriptors& before) {
    before = OpenDescriptors{};
    int probe = ::dup(0);
    if (probe < 0) propertyFailed("no descriptor left");
    ::close(probe);
    before.lowestFree = probe;
    for (int i = 0; i < watchedDescriptors; ++i)
        if (::fcntl(probe + i, F_GETFD) != -1) before.open |= std::uint32_t{1} << i;
}

void closeDescriptorsOpenedSince(const OpenDescriptors& before) {
    for (int i = 0; i < watchedDescriptors; ++i) {
        int fd = before.lowestFree + i;
        bool wasOpen = (before.open >> i) & 1;
        if (!wasOpen && ::fcntl(fd, F_GETFD) != -1) ::close(fd);
    }
}

void propertyFailed(std::string_view what) {
    std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

void expectNoneLeftOpen(const OpenDescriptors& before) {
    OpenDescriptors after;
    noteOpenDescriptors(after);
    if (after.lowestFree != before.lowestFree || after.open != before.open)
        propertyFailed("the reader left a file open");
}

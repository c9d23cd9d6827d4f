// The fuzz build's failure convention: instead of writing the line and
// ending the process, a failure goes back to the target as an exception, so
// the fuzzer can take the next input. The product's own convention
// (console/program_end.cpp) is left out of the fuzz binaries.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/program_end.h"
#include "fuzz/fuzz_support.h"

void runtimeError(int errorNumber, std::string_view location) {
    throw FuzzRuntimeError{errorNumber, std::string(location)};
}

const std::string& enterFuzzDirectory() {
    static std::string path;
    if (!path.empty()) return path;
    const char* base = std::getenv("MARLEK_TEST_TMP");
    std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = root + "/marlek-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
        std::perror("fuzz directory");
        std::abort();
    }
    path = pattern;
    // The directory goes when the fuzzer ends normally.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    });
    return path;
}

void putFuzzFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) propertyFailed("could not write the input file");
}

std::string fuzzFileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

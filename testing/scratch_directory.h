#pragma once
// Scratch directories for tests, benchmarks and fuzz targets: each a fresh
// directory under $MARLEK_TEST_TMP (or /tmp), removed with everything in it
// when its user is done, and helpers to put and take whole files as bytes.
// Header-only, so that the fuzz build and the end-to-end harness use it
// without linking anything.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// A fresh directory named prefix-XXXXXX; its path. Nothing can be tested
// without one, so a failure ends the process.
inline std::string makeScratchPath(std::string_view prefix = "marlek") {
    const char* base = std::getenv("MARLEK_TEST_TMP");
    std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
    std::error_code ignored;
    std::filesystem::create_directories(root, ignored);
    std::string pattern = root + "/" + std::string(prefix) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror(pattern.c_str());
        std::abort();
    }
    return pattern;
}

inline void removeScratchPath(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// A unit test's own directory, made the current directory for the test's
// length: entered in SetUp, left (and removed) in TearDown.
struct ScratchDirectory {
    std::string path;
    std::string previous;
};

inline void enterScratchDirectory(ScratchDirectory& scratch) {
    scratch.path = makeScratchPath();
    scratch.previous = std::filesystem::current_path().string();
    if (::chdir(scratch.path.c_str()) != 0) std::abort();
}

inline void leaveScratchDirectory(ScratchDirectory& scratch) {
    if (::chdir(scratch.previous.c_str()) != 0) std::abort();
    removeScratchPath(scratch.path);
}

// One directory for a whole process (a benchmark run, a fuzzer): made on the
// first call, removed at exit. The path is kept where no destructor reaches
// it, so the clean-up at exit still has it.
inline const std::string& processScratchPath(std::string_view prefix) {
    static const std::string* path = [prefix] {
        auto* made = new std::string(makeScratchPath(prefix));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::current_path("/", ignored);
            removeScratchPath(*path);
        });
        return made;
    }();
    return *path;
}

// Whether the whole of bytes went in.
inline bool putFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

inline std::string fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool pathPresent(const std::string& name) { return std::filesystem::exists(name); }

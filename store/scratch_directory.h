#pragma once
// Tests: a fresh directory per test, made the current directory for the
// test's length, and helpers to put and take whole files as bytes. Every
// unit test that touches files enters one of these in SetUp and leaves it
// in TearDown.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct ScratchDirectory {
    std::string path;
    std::string previous;
};

inline void enterScratchDirectory(ScratchDirectory& scratch) {
    const char* base = std::getenv("MARLEK_TEST_TMP");
    std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = root + "/marlek-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    scratch.path = pattern;
    scratch.previous = std::filesystem::current_path().string();
    if (::chdir(scratch.path.c_str()) != 0) std::abort();
}

inline void leaveScratchDirectory(ScratchDirectory& scratch) {
    if (::chdir(scratch.previous.c_str()) != 0) std::abort();
    std::error_code ignored;
    std::filesystem::remove_all(scratch.path, ignored);
}

inline void putFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool pathPresent(const std::string& name) { return std::filesystem::exists(name); }

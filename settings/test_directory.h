/*
 * Gives each test a private current directory, a reset screen and an empty key script, and puts
 * the old directory back afterwards. The helpers use the bare name MARLEK.CFG, so they work only
 * between SetUp and TearDown.
 */
#pragma once
// Tests of the rate settings: each test works in a fresh directory of its
// own, since MARLEK.CFG is always read and written in the current directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"

class SettingsDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("MARLEK_TEST_TMP");
        std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
        std::filesystem::create_directories(root);
        std::string pattern = root + "/settings-XXXXXX";
        // mkdtemp replaces the X's in the string itself, so the directory's name can be read from
        // pattern only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory);
        resetScreen();
        clearScriptedKeys();
    }
    void TearDown() override {
        clearScriptedKeys();
        // Leaves the directory before deleting it, which also lets a relative base path resolve as
        // it did in SetUp.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }

    static void writeConfig(const std::string& bytes) {
        // Binary mode keeps CR LF exactly as given.
        std::ofstream out("MARLEK.CFG", std::ios::binary);
        out << bytes;
    }
    static bool configExists() { return std::filesystem::exists("MARLEK.CFG"); }
    // A missing file reads as an empty string, so configExists is needed to tell the two apart.
    static std::string configBytes() {
        std::ifstream in("MARLEK.CFG", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void script(const std::vector<int>& keys) {
        for (int key : keys) scriptKeys({key});
    }

    std::filesystem::path directory;
    std::filesystem::path previous;
};

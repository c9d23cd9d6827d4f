#pragma once
// Tests of the rate settings: each test works in a fresh directory of its
// own, since MARLEK.CFG is always read and written in the current directory.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/scripted_keys.h"
#include "testing/scratch_directory.h"
#include "testing/screen_cells.h"

class SettingsDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        enterScratchDirectory(scratch);
        resetScreen();
        clearScriptedKeys();
    }
    void TearDown() override {
        clearScriptedKeys();
        leaveScratchDirectory(scratch);
    }

    static void writeConfig(const std::string& bytes) { putFile("MARLEK.CFG", bytes); }
    static bool configExists() { return pathPresent("MARLEK.CFG"); }
    static std::string configBytes() { return fileBytes("MARLEK.CFG"); }
    static void script(const std::vector<int>& keys) {
        for (int key : keys) scriptKeys({key});
    }

    ScratchDirectory scratch;
};

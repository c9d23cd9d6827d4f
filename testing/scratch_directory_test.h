#pragma once
// The fixture of a unit test that works on files: each test in a fresh
// directory of its own (testing/scratch_directory.h), made the current one
// for the test's length.

#include <gtest/gtest.h>

#include "testing/scratch_directory.h"

class ScratchDirectoryTest : public testing::Test {
protected:
    void SetUp() override { enterScratchDirectory(scratch); }
    void TearDown() override { leaveScratchDirectory(scratch); }

    ScratchDirectory scratch;
};

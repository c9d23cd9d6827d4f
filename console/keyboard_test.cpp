/*
 * Checks scripted key input: order across several calls, running out, byte values and clearing.
 * The script outlives a single test, so the fixture clears it both before and after each one.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include "console/scripted_keys.h"

namespace {

class KeyboardTest : public testing::Test {
protected:
    void SetUp() override { clearScriptedKeys(); }
    void TearDown() override { clearScriptedKeys(); }
};

TEST_F(KeyboardTest, ScriptedKeysComeInOrderThenRunOut) {
    scriptKeys({0, 59});
    scriptText("1\r");
    scriptKeys({8});
    EXPECT_TRUE(keysScripted());
    EXPECT_EQ(readKey(), 0);
    EXPECT_EQ(readKey(), 59);
    EXPECT_EQ(readKey(), '1');
    EXPECT_EQ(readKey(), 13);
    EXPECT_EQ(readKey(), 8);
    EXPECT_THROW(readKey(), KeysExhausted);
    // Running out does not end the script; only clearing does.
    EXPECT_TRUE(keysScripted());
}

TEST_F(KeyboardTest, TextGivesCodePageCodesNotNegativeChars) {
    // Both bytes lie above 0x7f, where a signed char would be negative.
    scriptText("\x82\xcd");
    EXPECT_EQ(readKey(), 0x82);
    EXPECT_EQ(readKey(), 0xcd);
}

TEST_F(KeyboardTest, ClearingEndsTheScript) {
    scriptKeys({'a', 'b'});
    clearScriptedKeys();
    EXPECT_FALSE(keysScripted());
    // Without a script or a terminal there is nothing to wait for.
    EXPECT_THROW(readKey(), KeysExhausted);
}

}  // namespace

#include "console/os_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(OsErrors, TheDosNumbers) {
    EXPECT_EQ(osErrorNumber(ENOENT, "/"), 2);
    EXPECT_EQ(osErrorNumber(ENOENT, "/no/such/directory/file"), 3);
    EXPECT_EQ(osErrorNumber(EACCES), 5);
    EXPECT_EQ(osErrorNumber(ENOSPC), 101);
    EXPECT_EQ(osErrorNumber(EROFS), 150);
    EXPECT_EQ(osErrorNumber(EIO), 162);
    EXPECT_EQ(osErrorNumber(EINVAL), EINVAL);
}

// 1 and 10 are what `marlek check` found (a warning, the allowance spent):
// no error of the system ends the program with either, nor with 0.
TEST(OsErrors, NoErrorIsTakenForAFinding) {
    for (int error = 0; error < 256; ++error) {
        const int number = osErrorNumber(error, "/");
        EXPECT_NE(number, 1) << error;
        EXPECT_NE(number, 10) << error;
        if (error != 0) {
            EXPECT_NE(number, 0) << error;
        }
    }
}

}  // namespace

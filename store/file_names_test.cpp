// Names matched without regard to letter case, in the current directory and
// in another one, and the erase and rename that go by such names.

#include "store/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/scratch_directory_test.h"

namespace {

class FileNamesTest : public ScratchDirectoryTest {};

// The last component alone is matched regardless of case; the directory
// named in front is searched, and no other.
TEST_F(FileNamesTest, TheLastComponentIsMatchedInItsOwnDirectory) {
    ASSERT_EQ(::mkdir("data", 0755), 0);
    putFile("data/marlek.dat", "1");
    putFile("other.dat", "2");
    EXPECT_TRUE(fileExists("data/MARLEK.DAT"));
    EXPECT_TRUE(fileExists("data/Marlek.Dat"));
    EXPECT_FALSE(fileExists("MARLEK.DAT"));
    EXPECT_FALSE(fileExists("data/OTHER.DAT"));
    EXPECT_FALSE(fileExists("DATA/marlek.dat"));
    const OpenedFile opened = openExisting("data/MARLEK.DAT", "openForReading");
    EXPECT_EQ(opened.path, "data/marlek.dat");
    ::close(opened.fd);
}

TEST_F(FileNamesTest, EraseAndRename) {
    putFile("a.dat", "1");
    renameFile("A.DAT", "B.DAT");
    EXPECT_EQ(fileBytes("B.DAT"), "1");
    putFile("C.DAT", "2");
    EXPECT_EXIT(renameFile("B.DAT", "c.dat"), testing::ExitedWithCode(5), "Runtime error 005 at renameFile B\\.DAT\\.");
    eraseFile("b.dat");
    EXPECT_FALSE(pathPresent("B.DAT"));
}

}  // namespace

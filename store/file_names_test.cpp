// Names matched without regard to letter case, in the current directory and
// in another one, and the erase and rename that go by such names.

#include "store/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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
    eraseFiles({"b.dat"});
    EXPECT_FALSE(pathPresent("B.DAT"));
}

// Each name given goes, however many name one entry; a name not there ends
// the program before anything is removed.
TEST_F(FileNamesTest, EraseEveryNameGiven) {
    struct EraseCase {
        const char* name;
        std::vector<std::string> names;
        std::vector<std::string> left;
    };
    const EraseCase cases[] = {
        {"one entry by three names", {"w.dat", "./w.dat", "W.DAT"}, {"hard.dat", "link.dat"}},
        {"two hard links", {"hard.dat", "w.dat"}, {"link.dat"}},
        {"a link and its file", {"link.dat", "w.dat", "link.dat"}, {"hard.dat"}},
    };
    for (const EraseCase& c : cases) {
        for (const char* name : {"w.dat", "hard.dat", "link.dat"}) std::filesystem::remove(name);
        putFile("w.dat", "1");
        std::filesystem::create_hard_link("w.dat", "hard.dat");
        std::filesystem::create_symlink("w.dat", "link.dat");
        eraseFiles(c.names);
        std::vector<std::string> left;
        for (const auto& item : std::filesystem::directory_iterator("."))
            left.push_back(item.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left) << c.name;
    }
    putFile("w.dat", "1");
    EXPECT_EXIT(eraseFiles({"w.dat", "none.dat"}), testing::ExitedWithCode(2),
                "Runtime error 002 at eraseFile none\\.dat\\.");
    EXPECT_EQ(fileBytes("w.dat"), "1");
}

}  // namespace

// The rewrite of a file in a directory others share: what stands at the
// temporary names beforehand, links, modes and owners, and a real second
// user who may not write the log or the configuration.

#include "store/file_rewrite.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/config_file.h"
#include "store/file_names.h"
#include "store/log_file.h"
#include "store/recorder.h"
#include "testing/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

const std::string oldLine = "THUJAN9 0 2 1992 1 0  1.2500000000E+01  3.0000000000E-01\r\n";
const std::string newLine = "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n";
const std::string oldConfig = " 1.2500000000E+01\r\n 3.0000000000E-01\r\n\r\n";
const std::string newConfig = " 2.0000000000E+01\r\n 3.0000000000E-01\r\n\r\n";

LogEntry newEntry() {
    ClockStamp stamp;
    stamp.hour = 14;
    stamp.minute = 5;
    stamp.year = 1992;
    stamp.day = 3;
    stamp.monthName = "JAN";
    stamp.weekdayName = "FRI";
    return makeLogEntry(stamp, 1, 30, RateSettings{});
}

void record() {
    Real total = 0;
    recordLogEntry(newEntry(), loadRateSettings(), total);
}

void saveHourlyRate() { saveRate(RateField::hourly, 20); }

struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

class FileSystemTest : public testing::Test {
protected:
    void SetUp() override {
        enterScratchDirectory(scratch);
        fs::create_directory("outside");
        putFile("outside/secret", "secret");
    }
    void TearDown() override { leaveScratchDirectory(scratch); }
    ScratchDirectory scratch;
};

// What may stand at SORTFILE.DAT or MARLEK.TMP before a rewrite, in any
// letter case, left by a crash or planted by another user of the directory.
enum class Planted { nothing, staleFile, linkOutside, danglingLink, directory, fifo };

enum class LetterCase { upper, lower, mixed };

struct PlantedCase {
    const char* name;
    Planted planted;
    LetterCase letterCase;  // of the name as planted
    bool refused;           // the operation ends with error 5, the file as it was
};

const PlantedCase plantedCases[] = {
    {"Nothing", Planted::nothing, LetterCase::upper, false},
    {"StaleFile", Planted::staleFile, LetterCase::upper, false},
    {"StaleFileInLowerCase", Planted::staleFile, LetterCase::lower, false},
    {"LinkToAFileOutside", Planted::linkOutside, LetterCase::mixed, false},
    {"DanglingLink", Planted::danglingLink, LetterCase::upper, false},
    {"Directory", Planted::directory, LetterCase::lower, true},
    {"Fifo", Planted::fifo, LetterCase::upper, true},
};

std::string inCase(std::string name, LetterCase letterCase) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool lower = letterCase == LetterCase::lower || (letterCase == LetterCase::mixed && i % 2 == 1);
        if (lower) name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    return name;
}

void plant(Planted what, const std::string& at) {
    switch (what) {
        case Planted::nothing: break;
        case Planted::staleFile: putFile(at, "half a line"); break;
        case Planted::linkOutside: fs::create_symlink("outside/secret", at); break;
        case Planted::danglingLink: fs::create_symlink("outside/new", at); break;
        case Planted::directory: fs::create_directory(at); break;
        case Planted::fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); break;
    }
}

// The rewrites that put a replacement beside the file.
enum class Rewritten { log, configuration };

void rewriteFile(Rewritten which) {
    switch (which) {
        case Rewritten::log: record(); break;
        case Rewritten::configuration: saveHourlyRate(); break;
    }
}

class PlantedNameTest : public FileSystemTest, public testing::WithParamInterface<PlantedCase> {
protected:
    // Runs the rewrite in a child: it may end the program.
    void check(const std::string& file, const std::string& before, const std::string& after,
               const std::string& temp, Rewritten which) {
        const PlantedCase& c = GetParam();
        const std::string at = inCase(temp, c.letterCase);
        putFile(file, before);
        plant(c.planted, at);
        if (c.refused) {
            EXPECT_EXIT(rewriteFile(which), testing::ExitedWithCode(5), "Runtime error 005 at createForWriting " + temp);
            EXPECT_EQ(fileBytes(file), before);
            EXPECT_TRUE(fs::exists(fs::symlink_status(at)));  // left for its owner to see
        } else {
            rewriteFile(which);
            EXPECT_EQ(fileBytes(file), after);
            EXPECT_FALSE(fs::exists(fs::symlink_status(at))) << at;
            EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        }
        EXPECT_EQ(fileBytes("outside/secret"), "secret");
        EXPECT_FALSE(fs::exists("outside/new"));
    }
};

TEST_P(PlantedNameTest, Recording) { check("MARLEK.DAT", oldLine, oldLine + newLine, "SORTFILE.DAT", Rewritten::log); }

TEST_P(PlantedNameTest, RatesSave) { check("MARLEK.CFG", oldConfig, newConfig, "MARLEK.TMP", Rewritten::configuration); }

INSTANTIATE_TEST_SUITE_P(AtTheTemporaryName, PlantedNameTest, testing::ValuesIn(plantedCases),
                         [](const testing::TestParamInfo<PlantedCase>& c) { return std::string(c.param.name); });

// The log through a symbolic link, or a chain of them: the file at its end is
// rewritten in its own directory and the links stay links.
TEST_F(FileSystemTest, ALinkedLogIsRewrittenWhereItIs) {
    fs::create_directory("real");
    putFile("real/MARLEK.DAT", oldLine);
    fs::create_symlink("real/MARLEK.DAT", "middle.dat");
    fs::create_symlink("middle.dat", "MARLEK.DAT");
    record();
    EXPECT_EQ(fileBytes("real/MARLEK.DAT"), oldLine + newLine);
    EXPECT_TRUE(fs::is_symlink("MARLEK.DAT"));
    EXPECT_TRUE(fs::is_symlink("middle.dat"));
    EXPECT_TRUE(fs::exists("real/MARLEK.LCK"));
    EXPECT_FALSE(fs::exists("real/SORTFILE.DAT"));
    EXPECT_FALSE(fs::exists("SORTFILE.DAT"));
}

// A dangling link is no log to readers, and a writer refuses it rather than
// put a new log wherever it happens to point.
TEST_F(FileSystemTest, ADanglingLinkIsRefused) {
    fs::create_symlink("outside/new", "MARLEK.DAT");
    EXPECT_FALSE(fileExists("MARLEK.DAT"));
    EXPECT_EXIT(record(), testing::ExitedWithCode(2), "Runtime error 002 at followLink MARLEK\\.DAT\\.");
    EXPECT_FALSE(fs::exists("outside/new"));
    EXPECT_TRUE(fs::is_symlink("MARLEK.DAT"));
}

// A FIFO or a directory where the log should be: refused, never waited on.
TEST_F(FileSystemTest, AFifoAtTheLogsNameIsRefused) {
    ASSERT_EQ(::mkfifo("MARLEK.DAT", 0666), 0);
    EXPECT_EXIT(record(), testing::ExitedWithCode(5), "Runtime error 005 at replaceFile MARLEK\\.DAT\\.");
    EXPECT_TRUE(fs::is_fifo("MARLEK.DAT"));
}

// The replacement takes the mode, owner and group of the file it replaces.
// The test runs as root, which may give any owner; a plain user's case is in
// the next test.
TEST_F(FileSystemTest, ModeOwnerAndGroupAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files other owners";
    struct Case {
        const char* file;
        mode_t mode;
        uid_t owner;
        gid_t group;
    };
    const Case cases[] = {
        {"MARLEK.DAT", 0600, 0, 0},
        {"MARLEK.DAT", 0640, 0, 65534},      // another group
        {"MARLEK.DAT", 0644, 65534, 65534},  // another user's log, recorded into by root
        {"MARLEK.CFG", 0600, 0, 0},
        {"MARLEK.CFG", 0640, 65534, 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode) + " owner " + std::to_string(c.owner));
        const bool log = std::string(c.file) == "MARLEK.DAT";
        putFile(c.file, log ? oldLine : oldConfig);
        ASSERT_EQ(::chown(c.file, c.owner, c.group), 0);
        ASSERT_EQ(::chmod(c.file, c.mode), 0);
        log ? record() : saveHourlyRate();
        EXPECT_EQ(fileBytes(c.file), log ? oldLine + newLine : newConfig);
        struct stat info = statOf(c.file);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        fs::remove(c.file);
    }
}

// A new log or configuration: 0666 less the umask, as a plain create gives.
TEST_F(FileSystemTest, ANewFileTakesTheUmask) {
    for (mode_t mask : {022, 077, 002}) {
        mode_t before = ::umask(mask);
        record();
        saveHourlyRate();
        ::umask(before);
        EXPECT_EQ(statOf("MARLEK.DAT").st_mode & 07777, 0666 & ~mask);
        EXPECT_EQ(statOf("MARLEK.CFG").st_mode & 07777, 0666 & ~mask);
        fs::remove("MARLEK.DAT");
        fs::remove("MARLEK.CFG");
    }
}

// ---- As a real user who is not root.

// A user made for the test, removed at its end.
struct TestUser {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string skipped;  // why there is none
};

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

TestUser makeTestUser() {
    TestUser user;
    if (::geteuid() != 0) {
        user.skipped = "not root, so no user can be made";
        return user;
    }
    user.name = "mlk" + std::to_string(::getpid());
    // useradd waits for no one: another test may hold the password file.
    bool made = false;
    for (int attempt = 0; attempt < 20 && !made; ++attempt) {
        made = run("useradd -M -s /usr/sbin/nologin " + user.name + " 2>/dev/null");
        if (!made) ::usleep(100000);
    }
    const passwd* entry = made ? ::getpwnam(user.name.c_str()) : nullptr;
    if (entry == nullptr) {
        user.skipped = "useradd failed";
        return user;
    }
    user.uid = entry->pw_uid;
    user.gid = entry->pw_gid;
    return user;
}

void removeTestUser(const TestUser& user) {
    if (!user.skipped.empty()) return;
    for (int attempt = 0; attempt < 20 && !run("userdel " + user.name + " 2>/dev/null"); ++attempt) ::usleep(100000);
}

// Becomes the user in a child of a death test.
void become(const TestUser& user) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) std::_Exit(99);
}

TEST_F(FileSystemTest, AFileTheUserMayNotWriteIsRefusedAsAPlainUser) {
    TestUser user = makeTestUser();
    if (!user.skipped.empty()) GTEST_SKIP() << user.skipped;
    // The directory is the user's to write in, as a shared one is.
    ASSERT_EQ(::chmod(".", 0777), 0);
    struct Case {
        const char* name;
        const char* file;
        mode_t mode;
        bool usersOwn;
    };
    const Case refused[] = {
        {"read-only log", "MARLEK.DAT", 0444, true},
        {"root's log", "MARLEK.DAT", 0644, false},
        {"read-only configuration", "MARLEK.CFG", 0444, true},
        {"root's configuration", "MARLEK.CFG", 0644, false},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const bool log = std::string(c.file) == "MARLEK.DAT";
        const std::string before = log ? oldLine : oldConfig;
        putFile(c.file, before);
        if (c.usersOwn) {
            ASSERT_EQ(::chown(c.file, user.uid, user.gid), 0);
        }
        ASSERT_EQ(::chmod(c.file, c.mode), 0);
        EXPECT_EXIT(
            {
                become(user);
                log ? record() : saveHourlyRate();
                std::exit(0);
            },
            testing::ExitedWithCode(5), std::string("Runtime error 005 at replaceFile ") + c.file);
        EXPECT_EQ(fileBytes(c.file), before);
        struct stat info = statOf(c.file);
        EXPECT_EQ(info.st_uid, c.usersOwn ? user.uid : 0u);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_FALSE(fs::exists("SORTFILE.DAT"));
        EXPECT_FALSE(fs::exists("MARLEK.TMP"));
        fs::remove(c.file);
    }

    // The user's own log at 600, and a lock file made by root that the user
    // may only read: the recording goes ahead and keeps the mode.
    putFile("MARLEK.DAT", oldLine);
    ASSERT_EQ(::chown("MARLEK.DAT", user.uid, user.gid), 0);
    ASSERT_EQ(::chmod("MARLEK.DAT", 0600), 0);
    putFile("MARLEK.LCK", "");
    ASSERT_EQ(::chmod("MARLEK.LCK", 0644), 0);
    EXPECT_EXIT(
        {
            become(user);
            record();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(fileBytes("MARLEK.DAT"), oldLine + newLine);
    struct stat info = statOf("MARLEK.DAT");
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, user.uid);
    removeTestUser(user);
}

}  // namespace

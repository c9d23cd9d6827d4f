#include "store/text_file.h"
#include "store/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "testing/file_fault_test.h"

namespace {

class TextFileTest : public FileFaultTest {
protected:
    // Opens a file holding bytes for reading.
    void openWith(const std::string& bytes) {
        putFile("IN.TXT", bytes);
        openForReading(file, "IN.TXT");
    }

    TextFile file;
};

TEST_F(TextFileTest, ReadIntegerSkipsBlanksAndLineEndsAndLeavesTheEndingBlank) {
    openWith(" \r\n42 x");
    EXPECT_EQ(readInteger(file), 42);
    EXPECT_EQ(readString(file, 2), " x");
    // At the end of the file a number reads as 0 without failing.
    EXPECT_EQ(readInteger(file), 0);
    EXPECT_EQ(readReal(file), 0);
    EXPECT_TRUE(atEnd(file));
    closeFile(file);
}

TEST_F(TextFileTest, NumberWordsCountOnlyTheirFirstCharacters) {
    // 42 characters: only the first 32 of an integer word count, so this
    // reads as 7; a real word keeps 64, and 38 digits are within its range.
    std::string digits(38, '1');
    openWith("00000000000000000000000000000007" + std::string(10, '9') + " " + digits);
    EXPECT_EQ(readInteger(file), 7);
    EXPECT_EQ(readReal(file), 11111111111111111111111111111111111111.0);
    closeFile(file);
}

TEST_F(TextFileTest, ReadRealExamples) {
    openWith(" 1.2500000000E+01\r\n7 .5\r\n");
    EXPECT_EQ(readReal(file), 12.5);
    EXPECT_EQ(readReal(file), 7);
    EXPECT_EQ(readReal(file), 0.5);
    closeFile(file);
}

TEST_F(TextFileTest, WordsThatAreNoNumbersEndWithError106) {
    const std::pair<const char*, bool> cases[] = {
        {"4x", true}, {"1E", false}, {"E5", false}, {"1.5x", false}, {"1E64", false}, {"$", true},
    };
    for (auto [word, asInteger] : cases) {
        openWith(std::string(word) + "\r\n");
        if (asInteger) {
            EXPECT_EXIT(readInteger(file), testing::ExitedWithCode(106),
                        "Runtime error 106 at readInteger IN.TXT\\.");
        } else {
            EXPECT_EXIT(readReal(file), testing::ExitedWithCode(106),
                        "Runtime error 106 at readReal IN.TXT\\.");
        }
        closeFile(file);
    }
}

TEST_F(TextFileTest, ReadStringTakesGluedNamesAndStopsAtLineEnds) {
    openWith("MONJAN7\r\n\r\nlast");
    EXPECT_EQ(readString(file, 3), "MON");
    EXPECT_EQ(readString(file, 3), "JAN");
    EXPECT_EQ(readString(file, 79), "7");
    skipLine(file);
    EXPECT_EQ(readString(file, 79), "");
    EXPECT_FALSE(atEnd(file));
    skipLine(file);
    EXPECT_EQ(readString(file, 79), "last");
    EXPECT_TRUE(atEnd(file));
    skipLine(file);  // nothing to skip at the end
    EXPECT_TRUE(atEnd(file));
    closeFile(file);
}

TEST_F(TextFileTest, EveryKindOfLineEndEndsALine) {
    // CR LF, LF alone and CR alone each end one line.
    openWith("a\r\nb\nc\rd\n\re");
    std::string seen;
    while (!atEnd(file)) {
        seen += readString(file, 79) + "|";
        skipLine(file);
    }
    // "\n\r" is two line ends: an LF, then a CR.
    EXPECT_EQ(seen, "a|b|c|d||e|");
    closeFile(file);
}

TEST_F(TextFileTest, AtEndAfterTheLastLineEndButNotBeforeAnEmptyLine) {
    openWith("x\r\n");
    skipLine(file);
    EXPECT_TRUE(atEnd(file));
    closeFile(file);
    openWith("x\r\n\r\n");
    skipLine(file);
    EXPECT_FALSE(atEnd(file));
    EXPECT_TRUE(atBlankLine(file));
    closeFile(file);
}

TEST_F(TextFileTest, CtrlZEndsTheFile) {
    openWith("12 \x1a 34\r\n");
    EXPECT_EQ(readInteger(file), 12);
    EXPECT_FALSE(atEnd(file));  // a blank stands before the Ctrl-Z
    EXPECT_EQ(readInteger(file), 0);
    EXPECT_TRUE(atEnd(file));
    EXPECT_EQ(readString(file, 79), "");
    closeFile(file);
}

TEST_F(TextFileTest, LinesLongerThanTheReadBufferStayWhole) {
    std::string longLine(700 * 1024, 'q');
    openWith(longLine + "\nnext\n");
    EXPECT_FALSE(atBlankLine(file));
    EXPECT_EQ(currentLine(file).size(), longLine.size());
    skipLine(file);
    EXPECT_EQ(readString(file, 79), "next");
    closeFile(file);
}

TEST_F(TextFileTest, WritersWriteTheFormsAndCrLf) {
    createForWriting(file, "OUT.TXT");
    writeText(file, "AB");
    writeChar(file, 'C');
    writeInteger(file, 7, 2);
    writeFixed(file, 9.996, 7, 2);
    writeExponent(file, 12.5);
    endLine(file);
    closeFile(file);
    EXPECT_EQ(fileBytes("OUT.TXT"), "ABC 7  10.00 1.2500000000E+01\r\n");
}

TEST_F(TextFileTest, NamesAreMatchedWithoutRegardToCase) {
    putFile("marlek.cfg", "1\r\n");
    EXPECT_TRUE(fileExists("MARLEK.CFG"));
    openForReading(file, "MARLEK.CFG");
    EXPECT_EQ(readInteger(file), 1);
    closeFile(file);

    // Writing reuses the existing name; a new file takes the name as spelled.
    createForWriting(file, "Marlek.Cfg");
    writeText(file, "2");
    closeFile(file);
    EXPECT_EQ(fileBytes("marlek.cfg"), "2");
    EXPECT_FALSE(pathPresent("Marlek.Cfg"));
    createForWriting(file, "NEW.DAT");
    closeFile(file);
    EXPECT_TRUE(pathPresent("NEW.DAT"));

    // An exact match wins over a case match.
    putFile("MARLEK.CFG", "3");
    openForReading(file, "MARLEK.CFG");
    EXPECT_EQ(readInteger(file), 3);
    closeFile(file);
}

// A name made from a long data directory and a file name is used whole: cut,
// it would name another file. One the system refuses gives its error, and a
// NUL byte, which would cut the name short, names no file at all.
TEST_F(TextFileTest, NamesAreNeverCut) {
    std::string name(90, 'n');
    createForWriting(file, name);
    closeFile(file);
    EXPECT_TRUE(pathPresent(name));
    EXPECT_FALSE(pathPresent(std::string(79, 'n')));
    EXPECT_TRUE(fileExists(name));
    EXPECT_EXIT(createForWriting(file, std::string(300, 'n')), testing::ExitedWithCode(ENAMETOOLONG),
                "Runtime error 036 at createForWriting n+\\.");
    putFile("a", "untouched");
    EXPECT_FALSE(fileExists(std::string("a\0MARLEK.DAT", 12)));
    EXPECT_EXIT(createForWriting(file, std::string("a\0MARLEK.DAT", 12)), testing::ExitedWithCode(3),
                "Runtime error 003 at createForWriting a");
    EXPECT_EQ(fileBytes("a"), "untouched");
}

TEST_F(TextFileTest, DirectoriesAreNoFiles) {
    ASSERT_EQ(::mkdir("MARLEK.DAT", 0755), 0);
    EXPECT_FALSE(fileExists("MARLEK.DAT"));
    EXPECT_EXIT(openForReading(file, "marlek.dat"), testing::ExitedWithCode(5),
                "Runtime error 005 at openForReading marlek.dat\\.");
    EXPECT_EXIT(createForWriting(file, "MARLEK.DAT"), testing::ExitedWithCode(5),
                "Runtime error 005 at createForWriting MARLEK.DAT\\.");
}

TEST_F(TextFileTest, MissingFilesAndDirectories) {
    EXPECT_FALSE(fileExists("NONE.DAT"));
    EXPECT_FALSE(fileExists("nodir/NONE.DAT"));
    EXPECT_EXIT(openForReading(file, "NONE.DAT"), testing::ExitedWithCode(2),
                "Runtime error 002 at openForReading NONE\\.DAT\\.");
    EXPECT_EXIT(openForReading(file, "nodir/NONE.DAT"), testing::ExitedWithCode(3),
                "Runtime error 003 at openForReading nodir/NONE\\.DAT\\.");
    EXPECT_EXIT(createForWriting(file, "nodir/NONE.DAT"), testing::ExitedWithCode(3),
                "Runtime error 003 at createForWriting nodir/NONE\\.DAT\\.");
    EXPECT_EXIT(eraseFiles({"NONE.DAT"}), testing::ExitedWithCode(2),
                "Runtime error 002 at eraseFile NONE\\.DAT\\.");
}

// A reader that may find no file looks at the name once: what stands there
// is opened, is taken for no file, or ends the program, as its reader wants.
TEST_F(TextFileTest, OpenIfPresentLooksOnceAndTellsWhatStandsThere) {
    putFile("marlek.dat", "1\r\n");
    ASSERT_EQ(::mkdir("DIR.DAT", 0755), 0);
    ASSERT_EQ(::symlink("GONE.DAT", "LINK.DAT"), 0);
    ASSERT_EQ(::mkfifo("PIPE.DAT", 0644), 0);
    struct Case {
        const char* name;
        int status;           // of NotAFile::ends: 0 opened, -1 false, else the program's end
        const char* message;  // of that end
        bool plain;           // NotAFile::isNone opens it (else false)
    };
    const Case cases[] = {
        {"MARLEK.DAT", 0, "", true},
        {"NONE.DAT", -1, "", false},
        {"DIR.DAT", 5, "Runtime error 005 at fileExists DIR\\.DAT\\.", false},
        {"PIPE.DAT", 5, "Runtime error 005 at fileExists PIPE\\.DAT\\.", false},
        {"LINK.DAT", 2, "Runtime error 002 at followLink LINK\\.DAT\\.", false},
        {"nodir/NONE.DAT", 3, "Runtime error 003 at fileExists nodir/NONE\\.DAT\\.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openIfPresent(file, c.name, NotAFile::isNone), c.plain);
        if (c.plain) {
            EXPECT_EQ(file.path, "marlek.dat");
            EXPECT_EQ(readInteger(file), 1);
            closeFile(file);
        }
        if (c.status > 0) {
            EXPECT_EXIT(openIfPresent(file, c.name), testing::ExitedWithCode(c.status), c.message);
        } else {
            EXPECT_EQ(openIfPresent(file, c.name), c.status == 0);
            if (c.status == 0) closeFile(file);
        }
    }
    // One look at the name, then the open and the look at what opened.
    planFault({});
    ASSERT_TRUE(openIfPresent(file, "marlek.dat"));
    EXPECT_EQ(fileOperationsSinceLastPlan(), 3);
    closeFile(file);
}

TEST_F(TextFileTest, OperationsOnFilesInTheWrongState) {
    file.name = "X.DAT";
    EXPECT_EXIT(closeFile(file), testing::ExitedWithCode(103), "Runtime error 103 at closeFile X\\.DAT\\.");
    EXPECT_EXIT(readInteger(file), testing::ExitedWithCode(104), "Runtime error 104 at readInteger X\\.DAT\\.");
    EXPECT_EXIT(writeText(file, "a"), testing::ExitedWithCode(105), "Runtime error 105 at write X\\.DAT\\.");
    createForWriting(file, "X.DAT");
    EXPECT_EXIT(readString(file, 3), testing::ExitedWithCode(104), "Runtime error 104 at readString X\\.DAT\\.");
    closeFile(file);
    openForReading(file, "X.DAT");
    EXPECT_EXIT(endLine(file), testing::ExitedWithCode(105), "Runtime error 105 at write X\\.DAT\\.");
    closeFile(file);
}

// The operating system's errors reach the user as the DOS-style numbers.
TEST_F(TextFileTest, SystemErrorsMapToTheirNumbers) {
    const std::pair<int, int> cases[] = {
        {ENOSPC, 101}, {EFBIG, 101}, {EIO, 162}, {EACCES, 5}, {EPERM, 5},
        {EROFS, 150}, {EMFILE, 4}, {ENOTDIR, 3}, {EBUSY, EBUSY},
    };
    for (auto [error, number] : cases) {
        createForWriting(file, "OUT.DAT");
        writeText(file, "data");
        // The close's write is the first operation from here.
        planFault({1, error});
        char expected[64];
        std::snprintf(expected, sizeof expected, "Runtime error %03d at write OUT\\.DAT\\.", number);
        EXPECT_EXIT(closeFile(file), testing::ExitedWithCode(number), expected) << error;
        planFault({});
        closeFile(file);
    }
}

TEST_F(TextFileTest, ReplaceFileKeepsTheTargetsNameOnDisk) {
    putFile("marlek.dat", "old");
    createForWriting(file, "SORTFILE.DAT");
    writeText(file, "new");
    replaceFile(file, "MARLEK.DAT");
    EXPECT_EQ(fileBytes("marlek.dat"), "new");
    EXPECT_FALSE(pathPresent("MARLEK.DAT"));
    EXPECT_FALSE(pathPresent("SORTFILE.DAT"));
    EXPECT_EQ(file.fd, -1);
}

TEST_F(TextFileTest, ReplaceFileFailingBeforeTheRenameLeavesTheTarget) {
    auto lay = [&] {
        putFile("MARLEK.DAT", "old");
        createForWriting(file, "SORTFILE.DAT");
        writeText(file, "new");
    };
    lay();
    const int operations = fileOperationsOf([&] { replaceFile(file, "MARLEK.DAT"); });
    EXPECT_EQ(fileBytes("MARLEK.DAT"), "new");
    ASSERT_LT(operations, 50);
    sweepFileFaults(operations, {EIO, 162, "Runtime error 162 at "}, lay, [&] { replaceFile(file, "MARLEK.DAT"); },
                    [&](int step) {
                        std::string log = fileBytes("MARLEK.DAT");
                        // Either the old file stands or, once renamed, the new one.
                        EXPECT_TRUE(log == "old" || log == "new") << step;
                        if (log == "old") {
                            EXPECT_FALSE(pathPresent("SORTFILE.DAT")) << step;
                        }
                        // The parent's copy of the temp is let go unwritten.
                        ::close(file.fd);
                        file = TextFile{};
                    });
}

}  // namespace

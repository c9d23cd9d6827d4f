/*
 * Checks how a terminal name, a UTF-8 flag and a NO_COLOR value become rendering options, and how
 * the locale yields that flag. The terminal cases pass these as arguments, so their results hang
 * on the installed terminfo entries and not on the caller's TERM or locale. The locale case alone
 * changes the environment and puts it back.
 */
#include "console/terminal_traits.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// The terminals of this machine's terminfo database, as a user meets them.
TEST(TerminalTraitsTest, ComeFromTheTerminfoEntryAndTheLocale) {
    struct Case {
        const char* term;
        bool utf8;
        bool boldForBright;
        CharacterSet characterSet;
        const char* lineDrawingOn;
        bool noColor = false;  // terminfo lists no colours
    };
    // Bright colours need bold below 16 colours: xterm's 8 give true, xterm-256color's 256 give
    // false. The VT100 and VT220 list none, which reads as -1, so they fall under the limit of 8
    // too and get noColor. The unknown name keeps the shift string and letters RenderOptions
    // starts with.
    const Case cases[] = {
        {"xterm-256color", true, false, CharacterSet::utf8, ""},
        {"xterm-256color", false, false, CharacterSet::lineDrawing, "\x1b(0"},
        {"xterm", true, true, CharacterSet::utf8, ""},
        {"linux", false, true, CharacterSet::lineDrawing, "\x0e"},
        {"tmux-256color", false, false, CharacterSet::lineDrawing, "\x0e"},
        {"screen", true, true, CharacterSet::utf8, ""},
        {"vt100", false, true, CharacterSet::lineDrawing, "\x0e", true},
        {"vt220", true, true, CharacterSet::utf8, "", true},
        // A name terminfo does not know: the common VT kind.
        {"no-such-terminal", false, false, CharacterSet::lineDrawing, "\x1b(0"},
    };
    for (const Case& c : cases) {
        TerminalTraits traits;
        std::string problem;
        ASSERT_TRUE(findTerminalTraits(traits, c.term, c.utf8, nullptr, problem)) << c.term << ": " << problem;
        EXPECT_EQ(traits.render.boldForBright, c.boldForBright) << c.term;
        EXPECT_EQ(traits.render.characterSet, c.characterSet) << c.term << " utf8 " << c.utf8;
        EXPECT_EQ(traits.render.noColor, c.noColor) << c.term;
        // UTF-8 rows keep the default shift strings, so their empty lineDrawingOn is not compared.
        if (c.characterSet == CharacterSet::lineDrawing) {
            EXPECT_EQ(traits.render.lineDrawingOn, c.lineDrawingOn) << c.term;
            EXPECT_EQ(traits.render.lineDrawingLetters['q'], 'q') << c.term;
        }
    }
}

TEST(TerminalTraitsTest, TheLineDrawingSetIsDesignatedWhereItComesWithShiftOut) {
    TerminalTraits traits;
    std::string problem;
    ASSERT_TRUE(findTerminalTraits(traits, "linux", false, nullptr, problem));
    EXPECT_EQ(traits.setUp, "\x1b)0");
    // xterm's shift string designates the set itself, so nothing is sent at start. Reusing traits
    // also shows that the linux setUp does not linger.
    ASSERT_TRUE(findTerminalTraits(traits, "xterm", false, nullptr, problem));
    EXPECT_EQ(traits.setUp, "");
}

TEST(TerminalTraitsTest, NoColorCountsOnlyWhenNotEmpty) {
    TerminalTraits traits;
    std::string problem;
    ASSERT_TRUE(findTerminalTraits(traits, "xterm-256color", true, "1", problem));
    EXPECT_TRUE(traits.render.noColor);
    ASSERT_TRUE(findTerminalTraits(traits, "xterm-256color", true, "", problem));
    EXPECT_FALSE(traits.render.noColor);
}

TEST(TerminalTraitsTest, ATerminalThatCannotPlaceTheCursorIsRefusedWithAReason) {
    struct Case {
        const char* term;
        const char* problem;
    };
    // TERM=dumb gets the same words whether terminfo has an entry without cup or no entry at all.
    const Case cases[] = {
        {nullptr, "TERM is not set, so the terminal is not known; Marlek needs one that can place the cursor"},
        {"", "TERM is not set, so the terminal is not known; Marlek needs one that can place the cursor"},
        {"dumb", "the terminal TERM=dumb cannot place the cursor, which Marlek needs"},
    };
    for (const Case& c : cases) {
        TerminalTraits traits;
        std::string problem;
        EXPECT_FALSE(findTerminalTraits(traits, c.term, true, nullptr, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(TerminalTraitsTest, TheLocaleSaysWhetherUtf8GoesOut) {
    const char* saved = std::getenv("LC_ALL");
    // Copied because setenv may invalidate what getenv returned.
    const std::string kept = saved != nullptr ? saved : "";
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // LC_ALL outranks LC_CTYPE and LANG, so setting it alone decides the outcome.
    EXPECT_TRUE(localeIsUtf8());
    ::setenv("LC_ALL", "C", 1);
    EXPECT_FALSE(localeIsUtf8());
    ::setenv("LC_ALL", "POSIX", 1);
    EXPECT_FALSE(localeIsUtf8());
    if (saved != nullptr) ::setenv("LC_ALL", kept.c_str(), 1);
    else ::unsetenv("LC_ALL");
    // The program's own character handling stays in the C locale.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

}  // namespace

// Key storm: seeded random bytes and escape sequences, known and broken,
// sent in bursts for a few seconds to each screen. The program never
// crashes, never stops answering (it is idle again after every burst), its
// screen stays whole, and afterwards its files still read. Ctrl-C is left
// out; ENTER is rare, and when it ends the program from the main screen the
// storm starts it again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/screens.h"
#include "testing/case_names.h"
#include "testing/example_entries.h"

namespace {

using namespace std::chrono;

const std::string rates = "  1.2500000000E+01  3.0000000000E-01";
constexpr auto stormTime = seconds(6);
constexpr int itemsPerBurst = 96;

std::string someEntries() {
    std::string log;
    for (int i = 0; i < 20; ++i)
        log += logLineOf({.weekday = "THU",
                          .day = 2,
                          .hour = i % 24,
                          .minute = (i * 7) % 60,
                          .hoursOnLine = i % 3,
                          .minutesOnLine = (i * 13) % 60});
    return log;
}

struct Screen {
    const char* name;
    std::vector<std::string> way;  // the keys that lead there from the main screen
};

const Screen screens[] = {
    {"main", {}},
    {"entry_field", {"1"}},
    {"browser", {std::string(key::f1)}},
    {"menu", {std::string(key::f2)}},
    {"editor", {std::string(key::f2), "R"}},
};

const std::string_view knownKeys[] = {
    key::f1,     key::f2,       key::f3,        key::up,     key::down,  key::left,
    key::right,  key::pageUp,   key::pageDown,  key::insert, key::del,   key::home,
    key::end,    key::backspace, key::escape,   "\x1bOA",    "\x1bOB",   "\x1b[1;5D",
    "\x1b[1;5C", "\x1b[[A",     "\x1b[15~",     "\x1b" "b",   "\t",       " ",
    "D",         "d",           "Y",            "N",         "y",        "n",
    "R",         "S",           "P",            "A",         "0",        "9",
};

// One item of the storm: a printable character, any byte, a known key, or a
// broken sequence. Never Ctrl-C; ENTER now and then.
std::string stormItem(std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int kind = pick(1000);
    if (kind < 5) return "\r";
    if (kind < 400) return std::string(1, static_cast<char>(0x20 + pick(0x5f)));
    if (kind < 550) {
        char c;
        do c = static_cast<char>(pick(256));
        while (c == '\x03' || c == '\r' || c == '\n');
        return std::string(1, c);
    }
    if (kind < 850) return std::string(knownKeys[pick(std::size(knownKeys))]);
    std::string junk = "\x1b";
    switch (pick(4)) {
        case 0:  // a control sequence of random parameters and final byte
            junk += '[';
            for (int i = pick(6); i > 0; --i) junk += "0123456789;?"[pick(12)];
            junk += static_cast<char>(0x40 + pick(0x3f));
            break;
        case 1:  // cut short
            junk += pick(2) ? "[" : "O";
            break;
        case 2:  // ESC and any byte but Ctrl-C
            junk += static_cast<char>(pick(2) ? 0x20 + pick(0x5f) : 0x80 + pick(0x80));
            break;
        default:  // a UTF-8 lead byte without the rest
            junk = std::string(1, static_cast<char>(0xc2 + pick(0x30)));
    }
    return junk;
}

testing::AssertionResult goTo(Session& s, const std::string& dir, const Screen& target) {
    auto started = startSession(s, dir);
    if (!started) return started;
    for (const std::string& k : target.way) {
        auto typed = typeKeys(s, k);
        if (!typed) return typed;
    }
    return testing::AssertionSuccess();
}

struct KeyStorm : testing::TestWithParam<Screen> {};

TEST_P(KeyStorm, NoCrashNoHangAndTheFilesStillRead) {
    const Screen& target = GetParam();
    TempDir dir;
    writeFileBytes(dir.path + "/MARLEK.DAT", someEntries());
    writeFileBytes(dir.path + "/MARLEK.CFG", " 1.2500000000E+01\r\n 3.0000000000E-01\r\n\r\n");
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(target.name)));

    long bytesSent = 0;
    int restarts = 0;
    auto s = std::make_unique<Session>();
    ASSERT_TRUE(goTo(*s, dir.path, target));
    const auto end = steady_clock::now() + stormTime;
    while (steady_clock::now() < end) {
        std::string burst;
        for (int i = 0; i < itemsPerBurst; ++i) burst += stormItem(random);
        bytesSent += static_cast<long>(burst.size());
        // The burst goes through the terminal in one piece, as fast typing does.
        ASSERT_TRUE(typeKeys(*s, burst)) << "no answer after a burst";
        if (hasExited(*s)) {
            // Only ENTER on the empty main field ends the program, with 0.
            ASSERT_EQ(exitStatus(*s), 0) << screenDump(*s);
            s = std::make_unique<Session>();
            ASSERT_TRUE(goTo(*s, dir.path, target));
            ++restarts;
            continue;
        }
        std::string shown;
        for (int row = 1; row <= 25; ++row) shown += rowText(*s, row);
        ASSERT_EQ(shown.find("Runtime error"), std::string::npos) << screenDump(*s);
        const CursorPosition at = cursorPosition(*s);
        ASSERT_TRUE(at.column >= 1 && at.column <= 80 && at.row >= 1 && at.row <= 25);
    }
    s.reset();

    // The files still read: the main screen, then the browser on the log.
    Session after;
    ASSERT_TRUE(startSession(after, dir.path));
    EXPECT_TRUE(isMainScreen(after, textAt(after, 52, 18, 7) == "       " ? "" : textAt(after, 52, 18, 7)));
    ASSERT_TRUE(typeKeys(after, key::f1));
    std::string shown;
    for (int row = 1; row <= 25; ++row) shown += rowText(after, row);
    EXPECT_EQ(shown.find("Runtime error"), std::string::npos) << screenDump(after);
    ASSERT_TRUE(typeKeys(after, "\r"));
    ASSERT_TRUE(typeKeys(after, "\r"));
    ASSERT_TRUE(waitForExit(after));
    EXPECT_EQ(exitStatus(after), 0) << screenDump(after);
    std::printf("[ key storm ] %s: %ld bytes in %lld s, %d restarts after ENTER on the main screen\n",
                target.name, bytesSent, static_cast<long long>(stormTime.count()), restarts);
}

// Two copies on one log, a storm sent to each at once. Delete keys are left
// out, so every line the log held must still be there, in its order, and
// every other line is one the copies recorded; the log still reads, and a
// recording made by both at once afterwards keeps both entries.
TEST(KeyStormOnTwoCopies, TheLogLosesNothing) {
    TempDir dir;
    const std::string before = someEntries();
    writeFileBytes(dir.path + "/MARLEK.DAT", before);
    writeFileBytes(dir.path + "/MARLEK.CFG", " 1.2500000000E+01\r\n 3.0000000000E-01\r\n\r\n");
    std::mt19937 random(20260101);
    auto withoutDelete = [&] {
        std::string item;
        do item = stormItem(random);
        while (item == "D" || item == "d");
        return item;
    };
    std::unique_ptr<Session> copies[2] = {std::make_unique<Session>(), std::make_unique<Session>()};
    for (auto& copy : copies) ASSERT_TRUE(startSession(*copy, dir.path));
    long bytesSent = 0;
    int restarts = 0;
    const auto end = steady_clock::now() + stormTime;
    while (steady_clock::now() < end) {
        for (auto& copy : copies) {
            std::string burst;
            for (int i = 0; i < itemsPerBurst; ++i) burst += withoutDelete();
            bytesSent += static_cast<long>(burst.size());
            sendKeys(*copy, burst);
        }
        for (auto& copy : copies) {
            ASSERT_TRUE(waitQuiet(*copy)) << "no answer after a burst";
            if (hasExited(*copy)) {
                ASSERT_EQ(exitStatus(*copy), 0) << screenDump(*copy);
                copy = std::make_unique<Session>();
                ASSERT_TRUE(startSession(*copy, dir.path));
                ++restarts;
                continue;
            }
            std::string shown;
            for (int row = 1; row <= 25; ++row) shown += rowText(*copy, row);
            ASSERT_EQ(shown.find("Runtime error"), std::string::npos) << screenDump(*copy);
        }
    }
    for (auto& copy : copies) copy.reset();

    // The old lines in their order; between them only the copies' own.
    const std::string log = readFileBytes(dir.path + "/MARLEK.DAT");
    std::size_t at = 0, kept = 0, recorded = 0;
    for (std::size_t from = 0; from < log.size();) {
        std::size_t next = log.find("\r\n", from);
        ASSERT_NE(next, std::string::npos) << "a line without its end";
        const std::string line = log.substr(from, next + 2 - from);
        if (before.compare(at, line.size(), line) == 0) {
            at += line.size();
            ++kept;
        } else {
            EXPECT_EQ(line.rfind("FRIJAN14 5 3 1992 ", 0), 0u) << "a line from nowhere: " << line;
            ++recorded;
        }
        from = next + 2;
    }
    EXPECT_EQ(at, before.size()) << "an old line was lost";
    EXPECT_FALSE(fileExists(dir.path + "/SORTFILE.DAT"));
    EXPECT_FALSE(fileExists(dir.path + "/MARLEK.TMP"));

    // Both record at once on what the storm left: both entries are there.
    Session a, b;
    ASSERT_TRUE(startSession(a, dir.path));
    ASSERT_TRUE(startSession(b, dir.path));
    ASSERT_TRUE(typeKeys(a, "4711"));
    ASSERT_TRUE(typeKeys(b, "4722"));
    sendKeys(a, "\r");
    sendKeys(b, "\r");
    ASSERT_TRUE(waitQuiet(a));
    ASSERT_TRUE(waitQuiet(b));
    const std::string last = readFileBytes(dir.path + "/MARLEK.DAT");
    EXPECT_NE(last.find("FRIJAN14 5 3 1992 47 11 "), std::string::npos);
    EXPECT_NE(last.find("FRIJAN14 5 3 1992 47 22 "), std::string::npos);
    EXPECT_EQ(last.size(), log.size() + 2 * std::string("FRIJAN14 5 3 1992 47 11  1.2500000000E+01  3.0000000000E-01\r\n").size())
        << "the rates changed in the storm, or an entry was lost";
    std::printf("[ key storm ] two copies: %ld bytes in %lld s, %d restarts, %zu old lines kept, %zu recorded\n",
                bytesSent, static_cast<long long>(stormTime.count()), restarts, kept, recorded);
}

INSTANTIATE_TEST_SUITE_P(Reliability, KeyStorm, testing::ValuesIn(screens),
                         CaseName());

}  // namespace

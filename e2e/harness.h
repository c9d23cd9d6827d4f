#pragma once
// The end-to-end harness: runs the real marlek binary on a pseudo-terminal of
// 80x25, renders what it sends with libvterm, and lets a test type keys the
// way a terminal sends them and read back the cells, the cursor, the exit
// status and whether the terminal was left as it was found.
//
// A case reads in a few lines:
//     TempDir dir;
//     Session s;
//     ASSERT_TRUE(startSession(s, dir.path));
//     ASSERT_TRUE(typeKeys(s, "130"));
//     EXPECT_EQ(textAt(s, 45, 16, 5), " 1:30");

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;

// Key bytes as a terminal (xterm, tmux) sends them.
namespace key {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view backspace = "\x7f";
inline constexpr std::string_view escape = "\x1b";
inline constexpr std::string_view ctrlC = "\x03";
inline constexpr std::string_view f1 = "\x1bOP";
inline constexpr std::string_view f2 = "\x1bOQ";
inline constexpr std::string_view f3 = "\x1bOR";
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view pageUp = "\x1b[5~";
inline constexpr std::string_view pageDown = "\x1b[6~";
inline constexpr std::string_view insert = "\x1b[2~";
inline constexpr std::string_view del = "\x1b[3~";
inline constexpr std::string_view home = "\x1b[1~";
inline constexpr std::string_view end = "\x1b[4~";
}  // namespace key

// The DOS text colours the cells are compared in.
namespace colour {
inline constexpr int black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5;
inline constexpr int brown = 6, lightGrey = 7, darkGrey = 8, lightBlue = 9;
inline constexpr int lightGreen = 10, lightCyan = 11, lightRed = 12, lightMagenta = 13;
inline constexpr int yellow = 14, white = 15;
// A cell the program never gave a colour (the terminal's default).
inline constexpr int terminalDefault = -1;
// A colour outside the 16 text colours (256-colour index or RGB).
inline constexpr int other = -2;
}  // namespace colour

// A fresh directory under $MARLEK_TEST_TMP or /tmp, removed with everything
// in it when the test ends.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

struct SessionOptions {
    std::string program = MARLEK_BINARY;
    std::vector<std::string> arguments;
    std::string term = "xterm-256color";  // empty: TERM is not set at all
    // The start of faketime's clock; it runs on from there.
    std::string fakeTime = "@1992-01-03 14:05:00";
    // More NAME=value settings for the program's environment.
    std::vector<std::string> environment;
};

// One rendered cell, with the colours mapped back to the DOS numbers.
struct TermCell {
    std::string text;  // the character as UTF-8; an erased cell is " "
    char32_t ch = U' ';
    int code = ' ';  // its code page 437 code, or -1 when it has none
    int fg = colour::terminalDefault;
    int bg = colour::terminalDefault;
    bool bold = false;
    bool reverse = false;  // reverse video (fg and bg above are as shown, swapped)
};

struct CursorPosition {
    int column = 0;  // 1-based
    int row = 0;
    bool operator==(const CursorPosition&) const = default;
};

// What the terminal looks like after the program has gone.
struct TerminalState {
    bool cursorVisible = false;
    bool alternateScreen = false;
    bool autowrap = false;
    bool penReset = false;      // SGR 0 in force: later output is in default colours
    bool modesAsFound = false;  // termios line discipline as before the start
};

// A running program on its own pseudo-terminal. The destructor kills and
// reaps the child on every path, so a failed assertion never leaves it behind.
struct Session {
    pid_t pid = -1;
    int master = -1;
    VTerm* vt = nullptr;
    bool cursorVisible = true;
    bool alternateScreen = false;
    bool autowrap = true;
    std::string output;        // every byte the program sent, for diagnosis
    std::string csiScan;       // an unfinished private mode sequence
    bool outputEnded = false;  // the pty reported end of output
    bool exited = false;
    int waitStatus = 0;
    std::chrono::steady_clock::time_point lastOutput;
    std::vector<unsigned> termiosAtStart;  // iflag, oflag, lflag
    // How long a wait goes on before it gives up and fails the test.
    std::chrono::milliseconds limit{20000};
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// Starts the program in directory dir and waits until it is idle.
testing::AssertionResult startSession(Session& s, const std::string& dir,
                                      const SessionOptions& options = {});

// Sends bytes to the program as typed, then waits until it is idle.
testing::AssertionResult typeKeys(Session& s, std::string_view bytes);
// Sends bytes and returns without waiting.
void sendKeys(Session& s, std::string_view bytes);
// Sends each key in turn, waiting until the program is idle after each.
testing::AssertionResult pressKeys(Session& s, std::initializer_list<std::string_view> keys);

// Gives the terminal a new size, as a window manager would: the program gets
// SIGWINCH, and the emulator takes the new size. Then waits until idle.
testing::AssertionResult resizeTerminal(Session& s, int columns, int rows);

// Idle: nothing sent for 100 ms while the program waits for input, or it has
// ended and its output is all read.
testing::AssertionResult waitQuiet(Session& s);
// Reads what the program sent within up to `wait`; true when bytes came.
// For cases that watch the screen change while the program works.
bool pumpOutput(Session& s, std::chrono::milliseconds wait);

// Pumps output until row shows text somewhere in it.
testing::AssertionResult waitForText(Session& s, int row, std::string_view text);
// Pumps output until the program has ended and its output is all read.
testing::AssertionResult waitForExit(Session& s);

// The 80 characters of a row (1-based) as UTF-8.
std::string rowText(const Session& s, int row);
// count characters of a row from column on, as UTF-8.
std::string textAt(const Session& s, int column, int row, int count);
TermCell cellAt(const Session& s, int column, int row);
CursorPosition cursorPosition(const Session& s);
// The whole screen, one line per row, for failure messages.
std::string screenDump(const Session& s);
// Every cell of a run of columns has these colours (a blank only its
// background, as its foreground cannot be seen); the message names the first
// that differs.
testing::AssertionResult coloursAre(const Session& s, int fromColumn, int toColumn, int row, int fg,
                                    int bg);

bool hasExited(const Session& s);
// The exit status of a program that ended normally; -1 after a signal.
int exitStatus(const Session& s);
TerminalState terminalState(const Session& s);

// A run with no terminal on standard output (and optionally none on
// standard input either): what it wrote and how it ended.
struct PlainRun {
    int status = -1;  // exit status, or -1 when killed by a signal or timed out
    std::string standardOutput;
    std::string standardError;
};
PlainRun runWithoutTerminal(const std::string& dir, bool stdinIsTerminal,
                            const SessionOptions& options = {});

// Files as bytes.
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, std::string_view bytes);
bool fileExists(const std::string& path);
// The names in a directory, sorted.
std::vector<std::string> directoryNames(const std::string& dir);

/*
 * Runs a program on a pseudo-terminal and feeds its output to a libvterm emulator, so that tests
 * can send keys and check what a user would see. Session holds the state everything shares: the
 * terminal, the process and the modes seen so far. The bytes reach the emulator only through pump
 * and feed, which the wait functions call in a loop, so a test must wait before it looks at the
 * screen. A wait for idleness combines a spell without output with what /proc says the process is
 * blocked in. runWithoutTerminal is a separate path that collects output through pipes, without an
 * emulator.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/command_run.h"
#include "testing/scratch_directory.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Both the emulator and the pseudo-terminal start at this size, and cellAt, textAt and screenDump
// use it as their bounds.
constexpr int rows = 25;
constexpr int columns = 80;
// The program is idle once it has sent nothing for this long while it waits
// for a key.
constexpr milliseconds quietTime{100};

const char* const fakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Code page 437 glyphs: codes 1-31 and 127, then 128-255, in order.
const char32_t lowGlyphs[] =
    U"\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
    U"\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC";
// Eight lines of sixteen glyphs, so the glyph at index i has code i + 128. The order must not
// change, as cp437Code derives the code from the position.
const char32_t highGlyphs[] =
    U"\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4\u00C5"
    U"\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5\u20A7\u0192"
    U"\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB\u00BB"
    U"\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C\u255B\u2510"
    U"\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550\u256C\u2567"
    U"\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C\u2588\u2584\u258C\u2590\u2580"
    U"\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5\u2229"
    U"\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0\u00A0";

// The code page 437 code that shows this character, or -1.
int cp437Code(char32_t ch) {
    if (ch >= 32 && ch < 127) return static_cast<int>(ch);
    if (ch == U'\u2302') return 127;
    // Index 0 holds code 1, hence the + 1: U+263A gives 1. In the second table U+00E9 stands at
    // index 2 and gives 130.
    for (int i = 0; i < 31; ++i)
        if (lowGlyphs[i] == ch) return i + 1;
    for (int i = 0; i < 128; ++i)
        if (highGlyphs[i] == ch) return i + 128;
    return -1;
}

// Encodes one code point in one to four bytes. U+2500 takes the three-byte branch: 0xE0 | 2, 0x80
// | 0x14 and 0x80 | 0 make E2 94 80.
std::string utf8(char32_t ch) {
    std::string out;
    auto c = static_cast<std::uint32_t>(ch);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// ANSI numbers red, green, blue as bits 0-2, DOS as bits 2-0: the same
// exchange of bits 0 and 2 turns either into the other.
int swapRedBlue(int index) { return (index & 2) | ((index & 1) << 2) | ((index & 4) >> 2); }

// Turns a libvterm colour into a DOS number. ANSI red, index 1, becomes 4, and 12 when bold. RGB
// colours and palette entries above 15 have no DOS number and give colour::other.
int dosForeground(const VTermColor& c, bool bold) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c)) return colour::terminalDefault;
    if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return colour::other;
    int index = c.indexed.idx;
    // On 8-colour terminals bold with 30-37 is how the bright colours show.
    bool bright = index >= 8 || bold;
    return swapRedBlue(index & 7) + (bright ? 8 : 0);
}

// Bold plays no part here, since it brightens only the foreground. ANSI blue, index 4, becomes 1,
// and its bright form, index 12, becomes 9.
int dosBackground(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return colour::terminalDefault;
    if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return colour::other;
    int index = c.indexed.idx;
    return swapRedBlue(index & 7) + (index >= 8 ? 8 : 0);
}

// libvterm calls this while feed hands it bytes; user is the Session registered in startSession.
// Returning 1 reports the property as handled.
int onTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* s = static_cast<Session*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) s->cursorVisible = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) s->alternateScreen = value->boolean != 0;
    return 1;
}

// The entries are matched by position, and the fourth is the terminal property callback. Null
// entries are events nobody listens to.
const VTermScreenCallbacks screenCallbacks = {
    nullptr, nullptr, nullptr, onTermProp, nullptr, nullptr, nullptr, nullptr,
};

// libvterm keeps the autowrap mode to itself, so the private mode sequences
// (CSI ? n h / l) are followed here as they pass.
void followPrivateModes(Session& s, std::string_view bytes) {
    for (char c : bytes) {
        // The partial sequence lives in the session because one read may end in the middle of it
        // and the next read carry the rest.
        std::string& seq = s.csiScan;
        if (seq.empty()) {
            if (c == '\x1b') seq = "\x1b";
            continue;
        }
        if (seq == "\x1b") {
            seq = c == '[' ? "\x1b[" : "";
            continue;
        }
        if (seq == "\x1b[") {
            seq = c == '?' ? "\x1b[?" : "";
            // An escape character here begins a new sequence, so it must not be dropped with the
            // broken one.
            if (c == '\x1b') seq = "\x1b";
            continue;
        }
        if ((c >= '0' && c <= '9') || c == ';') {
            seq += c;
            continue;
        }
        if (c == 'h' || c == 'l') {
            // One sequence may set several modes. For ESC [ ? 25 ; 7 h the text after the
            // three-byte prefix is "25;7", and the item 7 turns autowrap on.
            std::stringstream params(seq.substr(3));
            std::string item;
            while (std::getline(params, item, ';'))
                if (item == "7") s.autowrap = c == 'h';
        }
        // Any other byte ends the scan, and so does the h or l just handled.
        seq = c == '\x1b' ? "\x1b" : "";
    }
}

void feed(Session& s, const char* bytes, size_t count) {
    // The raw bytes are kept as well, since the emulator retains only their effect.
    s.output.append(bytes, count);
    followPrivateModes(s, std::string_view(bytes, count));
    vterm_input_write(s.vt, bytes, count);
    // Answers to the program's queries (cursor position, device attributes)
    // go back to it as a terminal would send them.
    char answer[256];
    size_t n;
    // Read until empty, as the answers may be longer than the buffer. Writing to the master side
    // makes them arrive as the program's input.
    while ((n = vterm_output_read(s.vt, answer, sizeof answer)) > 0) {
        if (::write(s.master, answer, n) < 0) break;
    }
}

void reap(Session& s, int options) {
    // Once a child is reaped its pid may be given to another process, so it must not be waited for
    // again.
    if (s.exited || s.pid <= 0) return;
    int status = 0;
    // With WNOHANG this returns 0 while the child still runs, and the session stays unchanged.
    pid_t r = ::waitpid(s.pid, &status, options);
    if (r == s.pid) {
        s.exited = true;
        s.waitStatus = status;
    }
}

// Reads what the program sent within up to `wait`; true when bytes came.
bool pump(Session& s, milliseconds wait) {
    // After the end of output only the exit status is missing. Polling the hung-up terminal would
    // return at once, so a short sleep, at most 10 ms, keeps the callers' loops from spinning.
    if (s.outputEnded) {
        reap(s, WNOHANG);
        if (!s.exited) std::this_thread::sleep_for(std::min(wait, milliseconds(10)));
        return false;
    }
    pollfd pfd{s.master, POLLIN, 0};
    int ready = ::poll(&pfd, 1, static_cast<int>(wait.count()));
    bool got = false;
    if (ready > 0) {
        char buffer[8192];
        ssize_t n = ::read(s.master, buffer, sizeof buffer);
        if (n > 0) {
            feed(s, buffer, static_cast<size_t>(n));
            s.lastOutput = Clock::now();
            // An interrupted or empty read says nothing about the other side, so only other errors
            // and end of file end the output.
            got = true;
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // EIO: every holder of the terminal's other side has gone.
            s.outputEnded = true;
        }
    }
    // The process can be reaped while its last bytes are still unread. That is why the wait
    // functions ask for both exited and outputEnded.
    reap(s, WNOHANG);
    return got;
}

// The program sits in a call that waits for input with no time limit: a
// read, or a poll or select without a timeout. Anything else (a paced pause,
// the short wait after ESC, running) is not idle.
bool waitingForInput(pid_t pid);

// A wrapper is idle when every process it started is.
bool childrenWaitingForInput(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child;
    // Stays false when there are no children, so a wrapper that has not yet started its program
    // does not count as idle.
    bool any = false;
    while (in >> child) {
        if (!waitingForInput(child)) return false;
        any = true;
    }
    return any;
}

bool waitingForInput(pid_t pid) {
    // A task preempted inside a call shows that call too; only a sleeping
    // one is really waiting.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string statLine;
    std::getline(stat, statLine);
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain spaces or a parenthesis. Searching from the end finds the real closing one: in "12
    // (a) b) S 1" the letter two places after it is S.
    size_t paren = statLine.rfind(')');
    if (paren == std::string::npos || paren + 2 >= statLine.size() || statLine[paren + 2] != 'S')
        return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string line;
    if (!std::getline(in, line)) return false;
    std::istringstream fields(line);
    long number = -1;
    fields >> number;
    std::vector<std::string> args;
    std::string a;
    while (fields >> a) args.push_back(a);
    // A missing argument reads as an empty string, which equals none of the values compared below.
    // Indexes count from 0 after the call number, so arg(2) is the third argument.
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
    // These are the Linux call numbers for x86-64; other architectures number their calls
    // differently.
    switch (number) {
        case 0:  // read
            return true;
        case 61:   // wait4
        case 247:  // waitid: a wrapper such as strace waits on the program
            return childrenWaitingForInput(pid);
        case 7:  // poll(fds, nfds, timeout): -1 waits for ever
            // The timeout is a 32-bit int shown as a whole 64-bit register, so -1 can appear with
            // or without the upper half set.
            return arg(2) == "0xffffffffffffffff" || arg(2) == "0xffffffff";
        case 23:   // select(n, r, w, e, timeout)
        case 270:  // pselect6
            // Here the timeout is a pointer, and a null one means no time limit.
            return arg(4) == "0x0";
        case 271:  // ppoll(fds, nfds, timeout)
            return arg(2) == "0x0";
        case 232:  // epoll_wait(fd, events, max, timeout)
        case 281:  // epoll_pwait
            return arg(3) == "0xffffffffffffffff" || arg(3) == "0xffffffff";
        default: return false;
    }
}

testing::AssertionResult failWithScreen(const Session& s, const std::string& what) {
    return testing::AssertionFailure() << what << "\nscreen:\n" << screenDump(s);
}

// The environment is built from nothing instead of being inherited, so the settings of whoever
// runs the tests do not reach the program. An empty term leaves TERM unset.
std::vector<std::string> childEnvironment(const std::string& dir, const SessionOptions& options) {
    std::vector<std::string> env = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + dir,
        "LANG=C.UTF-8",
        "TZ=UTC",
    };
    if (!options.term.empty()) env.push_back("TERM=" + options.term);
    // Both entries are needed: the first loads the library into the program, the second tells it
    // which time to show.
    if (!options.fakeTime.empty()) {
        env.push_back(std::string("LD_PRELOAD=") + fakeTimeLibrary);
        env.push_back("FAKETIME=" + options.fakeTime);
    }
#ifdef MARLEK_BINARY_SANITIZED
    env.push_back(sanitizerOptions);
#endif
    for (const auto& e : options.environment) env.push_back(e);
    return env;
}

// In the child after fork: into dir and over to the program. Only calls that
// are safe after fork, on strings prepared before it.
[[noreturn]] void execProgram(const std::string& dir, std::vector<char*>& argv,
                              std::vector<char*>& envp) {
    // The exit codes tell the failures apart: 125 for the terminal setup in startSession, 126 for
    // the directory, 127 for the program itself. _exit skips the parent's exit handlers and
    // buffered output, which the child has copies of.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

// argv and envp point into the strings of args and env, so those must stay alive and unchanged
// until execve.
struct ExecStrings {
    std::vector<std::string> args, env;
    std::vector<char*> argv, envp;
};

void prepareExec(ExecStrings& e, const std::string& dir, const SessionOptions& options) {
    e.args.push_back(options.program);
    for (const auto& a : options.arguments) e.args.push_back(a);
    e.env = childEnvironment(dir, options);
    // Pointers are taken only after the list is complete. A later push_back could move the strings
    // and leave earlier pointers dangling. The null entry that follows marks the end for execve.
    for (auto& a : e.args) e.argv.push_back(a.data());
    e.argv.push_back(nullptr);
    for (auto& v : e.env) e.envp.push_back(v.data());
    e.envp.push_back(nullptr);
}

// Keeps only the flags that decide how keys and output are treated, so that two snapshots can be
// compared. A failed query gives an empty list, which terminalState never accepts as unchanged.
std::vector<unsigned> lineModes(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return {};
    return {t.c_iflag & (ICRNL | IXON | INLCR | IGNCR), t.c_oflag & OPOST,
            t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)};
}

}  // namespace

TempDir::TempDir() : path(makeScratchPath("marlek-e2e")) {}

// Tests such as those in faults_test.cpp declare the TempDir before the Session. Destruction runs
// in reverse, so the program is stopped before its directory goes.
TempDir::~TempDir() { removeScratchPath(path); }

Session::~Session() {
    // A pid of 0 or below would make kill address a whole group of processes. Waiting after the
    // kill keeps the child from remaining as a zombie.
    if (pid > 0 && !exited) {
        ::kill(pid, SIGKILL);
        int status;
        ::waitpid(pid, &status, 0);
    }
    if (master >= 0) ::close(master);
    if (vt) vterm_free(vt);
}

testing::AssertionResult startSession(Session& s, const std::string& dir,
                                      const SessionOptions& options) {
    s.vt = vterm_new(rows, columns);
    vterm_set_utf8(s.vt, 1);
    VTermScreen* vs = vterm_obtain_screen(s.vt);
    // The alternate screen is allowed, so that a program which switches to it
    // (and loses its last screen on the way out) is seen to do so.
    vterm_screen_enable_altscreen(vs, 1);
    // The callbacks are registered before the reset, so property changes the reset reports already
    // reach the session.
    vterm_screen_set_callbacks(vs, &screenCallbacks, &s);
    vterm_screen_reset(vs, 1);

    ExecStrings e;
    prepareExec(e, dir, options);
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    // The parent closes its copy of this descriptor after the fork. While it stayed open, the
    // master side would never report that the program had gone.
    int slave = -1;
    if (::openpty(&s.master, &slave, nullptr, nullptr, &size) != 0)
        return testing::AssertionFailure() << "openpty: " << std::strerror(errno);
    // The modes are taken before the program can change them.
    s.termiosAtStart = lineModes(slave);
    pid_t pid = ::fork();
    if (pid < 0) return testing::AssertionFailure() << "fork: " << std::strerror(errno);
    if (pid == 0) {
        ::close(s.master);
        // Starts a new session with this terminal as its controlling terminal and as standard
        // input, output and error.
        if (::login_tty(slave) != 0) ::_exit(125);
        execProgram(dir, e.argv, e.envp);
    }
    ::close(slave);
    s.pid = pid;
    s.lastOutput = Clock::now();
    // Success means idle or already ended, so a program that quits at once also passes; hasExited
    // tells the two apart.
    return waitQuiet(s);
}

// Only sends; it neither waits nor reads output. Use it for keys after which the caller waits for
// something particular, such as the exit.
void sendKeys(Session& s, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(s.master, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // the program has gone; the waits will say so
        }
        // A write may take only part of the bytes, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

testing::AssertionResult typeKeys(Session& s, std::string_view bytes) {
    sendKeys(s, bytes);
    // The reply to a key may take a moment to start; count the quiet time
    // from now, not from the last output before the key.
    s.lastOutput = Clock::now();
    return waitQuiet(s);
}

// Each key goes out only after the reaction to the one before has settled, and the first failure
// stops the sequence.
testing::AssertionResult pressKeys(Session& s, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys) {
        auto r = typeKeys(s, k);
        if (!r) return r;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult resizeTerminal(Session& s, int newColumns, int newRows) {
    // The emulator changes first, so that whatever the program redraws after the signal lands on a
    // screen of the new size.
    vterm_set_size(s.vt, newRows, newColumns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(newRows);
    size.ws_col = static_cast<unsigned short>(newColumns);
    // The kernel sends SIGWINCH to the terminal's foreground process group.
    if (::ioctl(s.master, TIOCSWINSZ, &size) != 0)
        return testing::AssertionFailure() << "TIOCSWINSZ: " << std::strerror(errno);
    s.lastOutput = Clock::now();
    return waitQuiet(s);
}

// Succeeds when the program has ended and its output is read, or when it has been quiet for
// quietTime and waits for input. Otherwise it fails with a screen dump once the session's limit
// has passed.
testing::AssertionResult waitQuiet(Session& s) {
    auto deadline = Clock::now() + s.limit;
    while (Clock::now() < deadline) {
        pump(s, milliseconds(10));
        if (s.exited && s.outputEnded) return testing::AssertionSuccess();
        // There may be output left to collect, and asking /proc about a process already reaped
        // would be pointless.
        if (s.exited && !s.outputEnded) continue;
        if (Clock::now() - s.lastOutput >= quietTime && waitingForInput(s.pid)) {
            // Looked at twice a little apart, so that a moment between two
            // steps of the program's work is not taken for the key wait.
            pump(s, milliseconds(30));
            if (Clock::now() - s.lastOutput >= quietTime && waitingForInput(s.pid))
                return testing::AssertionSuccess();
        }
    }
    return failWithScreen(s, "the program did not become idle within the time limit");
}

bool pumpOutput(Session& s, milliseconds wait) { return pump(s, wait); }

testing::AssertionResult waitForText(Session& s, int row, std::string_view text) {
    auto deadline = Clock::now() + s.limit;
    while (Clock::now() < deadline) {
        if (rowText(s, row).find(text) != std::string::npos) return testing::AssertionSuccess();
        if (s.exited && s.outputEnded) break;
        pump(s, milliseconds(10));
    }
    // The last pump before the deadline may have brought the text, so the row is looked at once
    // more.
    if (rowText(s, row).find(text) != std::string::npos) return testing::AssertionSuccess();
    return failWithScreen(
        s, "row " + std::to_string(row) + " never showed \"" + std::string(text) + "\"");
}

testing::AssertionResult waitForExit(Session& s) {
    auto deadline = Clock::now() + s.limit;
    while (Clock::now() < deadline) {
        if (s.exited && s.outputEnded) return testing::AssertionSuccess();
        pump(s, milliseconds(10));
    }
    return failWithScreen(s, "the program did not end within the time limit");
}

// Columns and rows count from 1, while libvterm counts from 0 and takes the row first. A position
// outside the screen gives a default TermCell.
TermCell cellAt(const Session& s, int column, int row) {
    TermCell out;
    if (!s.vt || column < 1 || column > columns || row < 1 || row > rows) return out;
    VTermScreenCell cell{};
    VTermPos pos{row - 1, column - 1};
    vterm_screen_get_cell(vterm_obtain_screen(s.vt), pos, &cell);
    // libvterm stores 0 in a cell that was never written or was erased; it looks like a blank and
    // is reported as one.
    char32_t ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    out.ch = ch;
    out.text = utf8(ch);
    out.code = cp437Code(ch);
    out.bold = cell.attrs.bold != 0;
    out.fg = dosForeground(cell.fg, out.bold);
    out.bg = dosBackground(cell.bg);
    out.reverse = cell.attrs.reverse != 0;
    // Colours are given as seen: 7 on 0 drawn in reverse comes back as 0 on 7, with the reverse
    // flag still set.
    if (cell.attrs.reverse) std::swap(out.fg, out.bg);
    return out;
}

// Stops at the right edge, so five cells from column 79 yield two. The result is UTF-8, so a byte
// offset in it need not equal a column.
std::string textAt(const Session& s, int column, int row, int count) {
    std::string out;
    for (int c = column; c < column + count && c <= columns; ++c) out += cellAt(s, c, row).text;
    return out;
}

std::string rowText(const Session& s, int row) { return textAt(s, 1, row, columns); }

CursorPosition cursorPosition(const Session& s) {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(s.vt), &pos);
    return {pos.col + 1, pos.row + 1};
}

std::string screenDump(const Session& s) {
    if (!s.vt) return "(no terminal)\n";
    std::string out;
    for (int r = 1; r <= rows; ++r) {
        char label[8];
        std::snprintf(label, sizeof label, "%2d|", r);
        out += label + rowText(s, r) + "|\n";
    }
    auto cur = cursorPosition(s);
    out += "cursor (" + std::to_string(cur.column) + ", " + std::to_string(cur.row) + ")";
    if (s.exited) out += ", ended with status " + std::to_string(exitStatus(s));
    return out;
}

// Both end columns are included. The background is compared in every cell, and the first mismatch
// ends the check with its position and colours.
testing::AssertionResult coloursAre(const Session& s, int fromColumn, int toColumn, int row, int fg,
                                    int bg) {
    for (int c = fromColumn; c <= toColumn; ++c) {
        TermCell cell = cellAt(s, c, row);
        // The foreground of a blank cannot be seen, and the program need not
        // send it.
        const bool fgShows = cell.text != " " || cell.reverse;
        if ((fgShows && cell.fg != fg) || cell.bg != bg)
            return failWithScreen(s, "cell (" + std::to_string(c) + ", " + std::to_string(row) +
                                         ") \"" + cell.text + "\" is " + std::to_string(cell.fg) +
                                         " on " + std::to_string(cell.bg) + ", expected " +
                                         std::to_string(fg) + " on " + std::to_string(bg));
    }
    return testing::AssertionSuccess();
}

bool hasExited(const Session& s) { return s.exited; }

int exitStatus(const Session& s) {
    // A program still running and one killed by a signal both give -1, which no normal exit can
    // produce.
    if (!s.exited || !WIFEXITED(s.waitStatus)) return -1;
    return WEXITSTATUS(s.waitStatus);
}

TerminalState terminalState(const Session& s) {
    TerminalState t;
    t.cursorVisible = s.cursorVisible;
    t.alternateScreen = s.alternateScreen;
    t.autowrap = s.autowrap;
    VTermState* state = vterm_obtain_state(s.vt);
    VTermValue fg{}, bg{}, bold{};
    // The pen holds the attributes the next character would get, so after the exit it shows
    // whether the program put the colours back.
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
    t.penReset = VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color) &&
                 !bold.boolean;
    // On Linux the master side reports the settings of the terminal itself, so this works even
    // after the program has closed its side.
    auto now = lineModes(s.master);
    t.modesAsFound = !now.empty() && now == s.termiosAtStart;
    return t;
}

// Standard output and error go to separate pipes, while standard input is either a fresh
// pseudo-terminal or /dev/null. Nothing is typed into it.
PlainRun runWithoutTerminal(const std::string& dir, bool stdinIsTerminal,
                            const SessionOptions& options) {
    PlainRun run;
    ExecStrings e;
    prepareExec(e, dir, options);
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return run;
    int ptyMaster = -1, ptySlave = -1;
    if (stdinIsTerminal) {
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        if (::openpty(&ptyMaster, &ptySlave, nullptr, nullptr, &size) != 0) return run;
    }
    int devNull = ::open("/dev/null", O_RDONLY);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(stdinIsTerminal ? ptySlave : devNull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        execProgram(dir, e.argv, e.envp);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(devNull);
    // The parent gives up its copies of the child's ends. With a write end still open here, the
    // reads below would never see end of file.
    if (ptySlave >= 0) ::close(ptySlave);

    auto deadline = Clock::now() + milliseconds(20000);
    // Both pipes are watched together; reading one to its end first could block the program on the
    // other once that was full.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        if (::poll(fds, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report POLLHUP alone. It is read all the same, and the result of 0
            // marks it as finished.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? run.standardOutput : run.standardError).append(buffer, size_t(n));
            } else {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so the finished pipe drops out while the
                // other goes on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // A pipe still open means the deadline has passed. Without the kill, the wait that follows
    // could last for ever.
    if (open > 0) ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    // Closed only after the program is gone, because closing it earlier would hang up the
    // program's standard input.
    if (ptyMaster >= 0) ::close(ptyMaster);
    // The status is filled in only if both pipes ended in time and the program exited normally.
    if (open == 0 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// A file that cannot be opened reads as an empty string, just like an empty file; fileExists tells
// them apart.
std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces earlier content. The stream closes on return, so a program started afterwards finds the
// bytes in place.
void writeFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> directoryNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The directory is listed in no particular order, so sorting lets tests compare against a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

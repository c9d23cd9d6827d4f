#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

#include "console/key_codes.h"
#include "console/key_decoder.h"
#include "console/renderer.h"
#include "console/screen.h"
#include "console/terminal_traits.h"

namespace {

constexpr int inputFd = STDIN_FILENO;
constexpr int outputFd = STDOUT_FILENO;

// Xterm is asked to send Alt+key as ESC and the key (its own setting saved
// first and put back at the end); other terminals do so anyway.
constexpr std::string_view startBytes = "\x1b[?1036s\x1b[?1036h";
// The terminal as the shell wants it back; the cursor then goes to where
// the prompt is to come.
constexpr std::string_view resetBytes = "\x1b[0m\x1b[?7h\x1b[?1036r";
constexpr std::string_view showCursorBytes = "\x1b[?25h";
// CAN ends an escape sequence a signal may have cut in half.
constexpr std::string_view cancelBytes = "\x18";

// A key wait gives up on more bytes of a key after these: a lone ESC is the
// Escape key after a short wait; a sequence already begun gets longer.
constexpr int escapeWaitMs = 30;
constexpr int sequenceWaitMs = 150;

// Everything the terminal layer knows of the terminal, in one record. The
// signal handlers read the fields marked volatile.
struct TerminalState {
    bool active = false;
    termios foundModes{};
    termios rawModes{};
    int wakePipe[2] = {-1, -1};
    volatile std::sig_atomic_t resizePending = 0;
    volatile std::sig_atomic_t continuePending = 0;
    volatile std::sig_atomic_t givenBack = 1;  // nothing to give back until started
    bool outputBroken = false;

    volatile std::sig_atomic_t rows = screenRows;
    int columns = screenColumns;
    // Where the prompt goes after the last screen shown; read by the handlers.
    volatile std::sig_atomic_t promptRowShown = screenRows + 1;
    bool tooSmall = false;
    bool noticeShown = false;
    TerminalPicture picture;  // what the terminal shows
    TerminalTraits traits;    // what it can show
    std::string problem;      // why it could not be started
    // Where the line-drawing set is in use, it is shifted out at the end
    // (prepared at start: the signal handlers send it too).
    std::string lineDrawingOff;

    std::string typed;         // bytes read from the terminal but not yet decoded
    int pendingScanCode = -1;  // the second half of an extended key
};

TerminalState tty;

// Async-signal-safe: used from the signal handlers too.
bool writeAllToTerminal(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(outputFd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd pfd{outputFd, POLLOUT, 0};
                ::poll(&pfd, 1, -1);
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void output(std::string_view bytes) {
    // A terminal that has gone away takes nothing more; its hang-up ends us.
    if (!tty.outputBroken && !writeAllToTerminal(bytes)) tty.outputBroken = true;
}

// Async-signal-safe: "ESC [ row ; 1 H" without the formatting library.
std::size_t formatRowMove(char* out, int row) {
    char digits[12];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + row % 10);
        row /= 10;
    } while (row > 0 && count < sizeof digits);
    std::size_t n = 0;
    out[n++] = '\x1b';
    out[n++] = '[';
    while (count > 0) out[n++] = digits[--count];
    out[n++] = ';';
    out[n++] = '1';
    out[n++] = 'H';
    return n;
}

// Async-signal-safe as well: puts the modes back and the cursor where the
// prompt is to come, under the last screen, once. On a terminal no taller
// than the screen a last line end makes room when the bottom row is in use.
void giveBack(bool fromSignal) {
    if (tty.givenBack) return;
    tty.givenBack = 1;
    if (fromSignal) writeAllToTerminal(cancelBytes);
    writeAllToTerminal(tty.lineDrawingOff);
    writeAllToTerminal(resetBytes);
    const int lastRow = tty.rows;
    const int row = tty.promptRowShown;
    char move[24];
    if (row <= lastRow) {
        writeAllToTerminal(std::string_view(move, formatRowMove(move, row)));
    } else {
        writeAllToTerminal(std::string_view(move, formatRowMove(move, lastRow)));
        writeAllToTerminal("\r\n");
    }
    writeAllToTerminal(showCursorBytes);
    ::tcsetattr(inputFd, fromSignal ? TCSANOW : TCSADRAIN, &tty.foundModes);
}

void onEndingSignal(int signalNumber) {
    giveBack(true);
    ::_exit(128 + signalNumber);
}

// A crash: give the terminal back, then let the signal do what it would have.
void onFatalSignal(int signalNumber) {
    const int savedErrno = errno;
    giveBack(true);
    errno = savedErrno;
    std::raise(signalNumber);
}

void onWakeSignal(int signalNumber) {
    const int savedErrno = errno;
    if (signalNumber == SIGWINCH) tty.resizePending = 1;
    if (signalNumber == SIGCONT) tty.continuePending = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(tty.wakePipe[1], &byte, 1);
    errno = savedErrno;
}

void onTerminate() {
    giveBack(false);
    __gnu_cxx::__verbose_terminate_handler();
}

void atExit() { giveBack(false); }

void installHandler(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigfillset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

void measureTerminal() {
    winsize size{};
    if (::ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        tty.rows = size.ws_row;
        tty.columns = size.ws_col;
    } else {
        tty.rows = screenRows;
        tty.columns = screenColumns;
    }
    const bool small = tty.rows < screenRows || tty.columns < screenColumns;
    if (small != tty.tooSmall) tty.noticeShown = false;
    tty.tooSmall = small;
}

// Acts on what the wake-up signals noted: a resize or a return from being
// stopped both leave the terminal's contents unknown.
void takeWakeUps() {
    char drain[64];
    while (::read(tty.wakePipe[0], drain, sizeof drain) > 0) {
    }
    if (tty.continuePending) {
        tty.continuePending = 0;
        ::tcsetattr(inputFd, TCSADRAIN, &tty.rawModes);
        tty.picture.known = false;
        tty.noticeShown = false;
    }
    if (tty.resizePending) {
        tty.resizePending = 0;
        measureTerminal();
        tty.picture.known = false;
        tty.noticeShown = false;
    }
}

// The notice, each line placed on a row of its own and broken between words
// (a word longer than the row is cut), so no word is split at the edge.
void showNotice() {
    const std::string text =
        "Marlek needs a terminal of at least 80 columns and 25 rows; this one is " +
        std::to_string(tty.columns) + "x" + std::to_string(tty.rows) +
        ". Make it larger to go on, or press Ctrl-C to leave.";
    const std::size_t width = static_cast<std::size_t>(tty.columns);
    std::string notice = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    std::size_t start = 0;
    for (int row = 1; start < text.size(); ++row) {
        std::size_t end = std::min(text.size(), start + width);
        if (end < text.size()) {
            const std::size_t space = text.rfind(' ', end);
            if (space != std::string::npos && space > start) end = space;
        }
        notice += "\x1b[" + std::to_string(row) + ";1H" + text.substr(start, end - start);
        start = end;
        while (start < text.size() && text[start] == ' ') ++start;
    }
    notice += "\x1b[?25h";
    output(notice);
    tty.noticeShown = true;
}

enum class Wait { input, timedOut, wokenUp, hungUp };

// Waits up to timeoutMs (-1: for ever) for bytes from the terminal and adds
// them to the input.
Wait waitForInput(int timeoutMs) {
    pollfd fds[2] = {{inputFd, POLLIN, 0}, {tty.wakePipe[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0) return errno == EINTR ? Wait::wokenUp : Wait::hungUp;
    if (ready == 0) return Wait::timedOut;
    if ((fds[1].revents & POLLIN) != 0) {
        takeWakeUps();
        return Wait::wokenUp;
    }
    char bytes[256];
    const ssize_t n = ::read(inputFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Wait::wokenUp;
    if (n <= 0) return Wait::hungUp;
    if (tty.tooSmall) {
        // Nobody sees the screen a key would act on: keys typed now are
        // dropped as they come, all but Ctrl-C.
        if (std::memchr(bytes, keyCtrlC, static_cast<std::size_t>(n)) != nullptr)
            tty.typed += static_cast<char>(keyCtrlC);
        return Wait::input;
    }
    tty.typed.append(bytes, static_cast<std::size_t>(n));
    return Wait::input;
}

[[noreturn]] void terminalGone() {
    tty.outputBroken = true;
    stopTerminalAndExit(128 + SIGHUP);
}

// Ctrl-Break: "^C" where the cursor is, the line ended, and status 255.
[[noreturn]] void ctrlBreak() {
    writeText("^C");
    endLine();
    stopTerminalAndExit(255);
}

}  // namespace

bool startTerminal() {
    if (tty.active) return true;
    if (!::isatty(inputFd) || !::isatty(outputFd)) {
        tty.problem = "needs a terminal on standard input and output";
        return false;
    }
    if (!findTerminalTraits(tty.traits, std::getenv("TERM"), localeIsUtf8(),
                            std::getenv("NO_COLOR"), tty.problem))
        return false;
    if (tty.traits.render.characterSet == CharacterSet::lineDrawing)
        tty.lineDrawingOff = tty.traits.render.lineDrawingOff;
    if (::tcgetattr(inputFd, &tty.foundModes) != 0) return false;
    tty.traits.render.lineFeedReturns =
        (tty.foundModes.c_oflag & OPOST) != 0 && (tty.foundModes.c_oflag & ONLCR) != 0;
    if (::pipe2(tty.wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;

    tty.rawModes = tty.foundModes;
    // Bytes as typed: no line editing, no echo, Ctrl-C as byte 3, CR as CR,
    // Ctrl-S and Ctrl-Q as keys. Output processing stays as it was.
    tty.rawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    tty.rawModes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    tty.rawModes.c_cc[VMIN] = 1;
    tty.rawModes.c_cc[VTIME] = 0;

    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) installHandler(s, onEndingSignal, 0);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        installHandler(s, onFatalSignal, SA_RESETHAND | SA_NODEFER);
    }
    installHandler(SIGWINCH, onWakeSignal, SA_RESTART);
    installHandler(SIGCONT, onWakeSignal, SA_RESTART);
    std::set_terminate(onTerminate);
    std::atexit(atExit);

    if (::tcsetattr(inputFd, TCSADRAIN, &tty.rawModes) != 0) return false;
    tty.givenBack = 0;
    tty.active = true;
    measureTerminal();
    output(startBytes);
    output(tty.traits.setUp);
    return true;
}

bool terminalActive() { return tty.active; }

const std::string& terminalProblem() { return tty.problem; }

void presentScreen() {
    if (!tty.active) return;
    takeWakeUps();
    if (tty.tooSmall) {
        if (!tty.noticeShown) showNotice();
        tty.promptRowShown = tty.rows + 1;
        return;
    }
    std::string bytes;
    renderFrame(tty.picture, screen(), tty.traits.render, bytes);
    // Before the bytes go: a signal taken as the write returns puts the
    // prompt under the screen now shown.
    tty.promptRowShown = promptRow(tty.picture.screen);
    output(bytes);
}

int readTerminalKey() {
    if (tty.pendingScanCode >= 0) {
        const int code = tty.pendingScanCode;
        tty.pendingScanCode = -1;
        return code;
    }
    if (!tty.active) return keyEscape;
    for (;;) {
        DecodedKey key = decodeKey(tty.typed, false);
        while (key.status == KeyStatus::partial) {
            const int timeoutMs = tty.typed.empty()       ? -1
                                  : tty.typed.size() == 1 ? escapeWaitMs
                                                          : sequenceWaitMs;
            const Wait wait = waitForInput(timeoutMs);
            if (wait == Wait::hungUp) terminalGone();
            // A resize redraws at once, not at the next key.
            if (wait == Wait::wokenUp) presentScreen();
            key = decodeKey(tty.typed, wait == Wait::timedOut);
        }
        tty.typed.erase(0, static_cast<std::size_t>(key.length));
        if (key.status == KeyStatus::dropped) continue;
        if (key.codeCount == 1 && key.codes[0] == keyCtrlC) ctrlBreak();
        if (tty.tooSmall) continue;
        if (key.codeCount == 2) tty.pendingScanCode = key.codes[1];
        return key.codes[0];
    }
}

void checkForCtrlBreak() {
    if (!tty.active) return;
    // Bytes typed meanwhile stay in the input for the next key wait; a Ctrl-C
    // among them is acted on now.
    for (;;) {
        const Wait wait = waitForInput(0);
        if (wait == Wait::timedOut) break;
        if (wait == Wait::hungUp) terminalGone();
    }
    if (tty.typed.find(static_cast<char>(keyCtrlC)) != std::string::npos) ctrlBreak();
}

void waitUntilWritable(int fd) {
    if (!tty.active) return;
    for (;;) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {inputFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        // Keys typed meanwhile stay for later; a Ctrl-C ends it now.
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) checkForCtrlBreak();
        // Whatever the device says (an error, a reader gone), the write that
        // follows tells it.
        if (fds[0].revents != 0) return;
    }
}

void stopTerminalAndExit(int status) {
    if (tty.active) {
        presentScreen();
        giveBack(false);
        tty.active = false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

void pauseDisplay(int ms) {
    if (!tty.active || ms <= 0) return;
    presentScreen();
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

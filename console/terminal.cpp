#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

#include "console/key_decoder.h"
#include "console/keyboard.h"
#include "console/renderer.h"
#include "console/screen.h"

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
// Screen writes between two looks at the keyboard for a typed Ctrl-C.
constexpr int writesBetweenChecks = 128;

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
Screen shown;
bool pictureValid = false;
bool boldForBright = false;

std::string typed;         // bytes read from the terminal but not yet decoded
int pendingScanCode = -1;  // the second half of an extended key
int writesSinceCheck = 0;
bool breaking = false;
int holdDepth = 0;
sigset_t maskBeforeHold;

// The signals that end the program, held off while a file is replaced.
sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    return set;
}

// Async-signal-safe: used from the signal handlers too.
bool writeAll(std::string_view bytes) {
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
    if (!outputBroken && !writeAll(bytes)) outputBroken = true;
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
    if (givenBack) return;
    givenBack = 1;
    if (fromSignal) writeAll(cancelBytes);
    writeAll(resetBytes);
    const int lastRow = rows;
    const int row = promptRowShown;
    char move[24];
    if (row <= lastRow) {
        writeAll(std::string_view(move, formatRowMove(move, row)));
    } else {
        writeAll(std::string_view(move, formatRowMove(move, lastRow)));
        writeAll("\r\n");
    }
    writeAll(showCursorBytes);
    ::tcsetattr(inputFd, fromSignal ? TCSANOW : TCSADRAIN, &foundModes);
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
    if (signalNumber == SIGWINCH) resizePending = 1;
    if (signalNumber == SIGCONT) continuePending = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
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
        rows = size.ws_row;
        columns = size.ws_col;
    } else {
        rows = screenRows;
        columns = screenColumns;
    }
    const bool small = rows < screenRows || columns < screenColumns;
    if (small != tooSmall) noticeShown = false;
    tooSmall = small;
}

// Acts on what the wake-up signals noted: a resize or a return from being
// stopped both leave the terminal's contents unknown.
void takeWakeUps() {
    char drain[64];
    while (::read(wakePipe[0], drain, sizeof drain) > 0) {
    }
    if (continuePending) {
        continuePending = 0;
        ::tcsetattr(inputFd, TCSADRAIN, &rawModes);
        pictureValid = false;
        noticeShown = false;
    }
    if (resizePending) {
        resizePending = 0;
        measureTerminal();
        pictureValid = false;
        noticeShown = false;
    }
}

void showNotice() {
    std::string notice = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    notice += "Marlek needs 80x25; this terminal is ";
    notice += std::to_string(columns) + "x" + std::to_string(rows) + ".\x1b[?25h";
    output(notice);
    noticeShown = true;
}

enum class Wait { input, timedOut, wokenUp, hungUp };

// Waits up to timeoutMs (-1: for ever) for bytes from the terminal and adds
// them to the input.
Wait waitForInput(int timeoutMs) {
    pollfd fds[2] = {{inputFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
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
    typed.append(bytes, static_cast<std::size_t>(n));
    return Wait::input;
}

[[noreturn]] void terminalGone() {
    outputBroken = true;
    endProgram(128 + SIGHUP);
}

// Ctrl-Break: "^C" where the cursor is, the line ended, and status 255.
[[noreturn]] void ctrlBreak() {
    breaking = true;
    writeText("^C");
    endLine();
    endProgram(255);
}

}  // namespace

bool startTerminal() {
    if (active) return true;
    if (!::isatty(inputFd) || !::isatty(outputFd)) return false;
    if (::tcgetattr(inputFd, &foundModes) != 0) return false;
    if (::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;

    rawModes = foundModes;
    // Bytes as typed: no line editing, no echo, Ctrl-C as byte 3, CR as CR,
    // Ctrl-S and Ctrl-Q as keys. Output processing stays as it was.
    rawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    rawModes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    rawModes.c_cc[VMIN] = 1;
    rawModes.c_cc[VTIME] = 0;

    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) installHandler(s, onEndingSignal, 0);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        installHandler(s, onFatalSignal, SA_RESETHAND | SA_NODEFER);
    }
    installHandler(SIGWINCH, onWakeSignal, SA_RESTART);
    installHandler(SIGCONT, onWakeSignal, SA_RESTART);
    std::set_terminate(onTerminate);
    std::atexit(atExit);

    if (::tcsetattr(inputFd, TCSADRAIN, &rawModes) != 0) return false;
    givenBack = 0;
    active = true;
    const char* term = std::getenv("TERM");
    boldForBright = boldForBrightTerminal(term != nullptr ? term : "");
    measureTerminal();
    output(startBytes);
    return true;
}

bool terminalActive() { return active; }

void presentScreen() {
    if (!active) return;
    takeWakeUps();
    if (tooSmall) {
        if (!noticeShown) showNotice();
        promptRowShown = rows + 1;
        return;
    }
    RenderOptions options;
    options.fullRedraw = !pictureValid;
    options.boldForBright = boldForBright;
    output(renderDiff(shown, screen(), options));
    shown = screen();
    pictureValid = true;
    promptRowShown = promptRow(shown);
}

int readTerminalKey() {
    if (pendingScanCode >= 0) {
        const int code = pendingScanCode;
        pendingScanCode = -1;
        return code;
    }
    if (!active) return keyEscape;
    for (;;) {
        DecodedKey key = decodeKey(typed, false);
        while (key.status == KeyStatus::partial) {
            const int timeoutMs = typed.empty()       ? -1
                                  : typed.size() == 1 ? escapeWaitMs
                                                      : sequenceWaitMs;
            const Wait wait = waitForInput(timeoutMs);
            if (wait == Wait::hungUp) terminalGone();
            // A resize redraws at once, not at the next key.
            if (wait == Wait::wokenUp) presentScreen();
            key = decodeKey(typed, wait == Wait::timedOut);
        }
        typed.erase(0, static_cast<std::size_t>(key.length));
        if (key.status == KeyStatus::dropped) continue;
        if (key.codeCount == 1 && key.codes[0] == keyCtrlC) ctrlBreak();
        if (key.codeCount == 2) pendingScanCode = key.codes[1];
        return key.codes[0];
    }
}

void noteScreenWrite() {
    if (!active || breaking) return;
    if (++writesSinceCheck < writesBetweenChecks) return;
    writesSinceCheck = 0;
    // Bytes typed meanwhile stay in the input for the next key wait; a Ctrl-C
    // among them is acted on now.
    for (;;) {
        const Wait wait = waitForInput(0);
        if (wait == Wait::timedOut) break;
        if (wait == Wait::hungUp) terminalGone();
    }
    if (typed.find(static_cast<char>(keyCtrlC)) != std::string::npos) ctrlBreak();
}

void endProgram(int status) {
    if (active) {
        presentScreen();
        giveBack(false);
        active = false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

void pauseDisplay(int ms) {
    if (!active || ms <= 0) return;
    presentScreen();
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void holdSignals() {
    if (holdDepth++ > 0) return;
    const sigset_t held = endingSignals();
    ::sigprocmask(SIG_BLOCK, &held, &maskBeforeHold);
}

void releaseSignals() {
    if (holdDepth == 0) return;
    // A signal that came while held is delivered here and ends the program.
    if (--holdDepth == 0) ::sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

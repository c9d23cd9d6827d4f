#include "cli/run_command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "cli/entry_reader.h"
#include "cli/session_commands.h"

namespace {

volatile sig_atomic_t commandPid = 0;

// A SIGTERM or SIGHUP sent to marlek alone is the command's: marlek waits on
// and records the session once the command has gone.
void passOn(int signal) {
    if (commandPid > 0) ::kill(commandPid, signal);
}

constexpr int passedOn[] = {SIGTERM, SIGHUP};
constexpr int ignored[] = {SIGINT, SIGQUIT};

struct Dispositions {
    struct sigaction passed[2];
    struct sigaction ignored[2];
};

// Ctrl-C and Ctrl-\ reach the whole foreground group: the command takes them,
// marlek stays to record. Set before the fork, so no key falls between.
void setWaitingDispositions(Dispositions& old) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    for (int i = 0; i < 2; ++i) ::sigaction(ignored[i], &action, &old.ignored[i]);
    action.sa_handler = passOn;
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) ::sigaction(passedOn[i], &action, &old.passed[i]);
}

void restoreDispositions(const Dispositions& old) {
    for (int i = 0; i < 2; ++i) ::sigaction(ignored[i], &old.ignored[i], nullptr);
    for (int i = 0; i < 2; ++i) ::sigaction(passedOn[i], &old.passed[i], nullptr);
}

// Runs the command and waits for it: its wait status, or the errno of an
// exec that failed (told through a pipe closed on a good exec).
bool runInForeground(const std::vector<std::string>& command, int& status, int& execError) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int told[2];
    if (::pipe2(told, O_CLOEXEC) != 0) {
        execError = errno;
        return false;
    }
    Dispositions old;
    setWaitingDispositions(old);
    const pid_t child = ::fork();
    if (child == 0) {
        // The command gets the dispositions marlek was started with.
        restoreDispositions(old);
        ::execvp(argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] ssize_t put = ::write(told[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(told[1]);
    if (child < 0) {
        execError = errno;
        ::close(told[0]);
        restoreDispositions(old);
        return false;
    }
    commandPid = child;
    execError = 0;
    ssize_t got;
    do got = ::read(told[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    ::close(told[0]);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    commandPid = 0;
    restoreDispositions(old);
    return got <= 0;
}

}  // namespace

Parsed parseRun(Arguments& args, RunOptions& options) {
    static const option longOptions[] = {
        {"id", required_argument, nullptr, 'i'}, {"help", no_argument, nullptr, 'h'}, {}};
    // The command's own options are its: the scan stops at the first operand.
    for (int code; (code = nextOption(args, "+h", longOptions)) != -1;)
        if (code == 'i') takeSessionName(args, options.id);
    for (std::string_view word : operandsOf(args)) options.command.emplace_back(word);
    if (options.command.empty()) usageProblem(args, "needs a COMMAND");
    return parseOutcome(args);
}

int runRun(const RunOptions& options) {
    const RateSettings settings = subcommandRates();
    const SessionChange started = startSession(settings, options.id, sessionClock());
    tellSessionNotes(started.notes, nullptr);
    if (started.refusal == SessionRefusal::alreadyOpen) {
        std::fprintf(stderr, "marlek run: %s is already open, since %s\n",
                     sessionSubject(started.session).c_str(),
                     sessionStartText(started.session).c_str());
        return sessionRefusedStatus;
    }
    int status = 0, execError = 0;
    if (!runInForeground(options.command, status, execError)) {
        // Never on line: nothing to record.
        dropSession(settings, started.session);
        std::fprintf(stderr, "marlek run: %s: %s\n", options.command.front().c_str(),
                     std::strerror(execError));
        return execError == ENOENT ? 127 : 126;
    }
    StopRequest request;
    request.id = options.id;
    request.now = sessionClock();
    SessionChange stopped = stopSession(settings, request);
    // The sessions of an earlier boot were told at the start.
    stopped.notes.stale.clear();
    tellSessionNotes(stopped.notes, nullptr);
    if (stopped.refusal == SessionRefusal::none)
        printRecorded(stopped, 2);
    else
        std::fprintf(stderr, "marlek run: %s was stopped while the command ran\n",
                     sessionSubject(started.session).c_str());
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

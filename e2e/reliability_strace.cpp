/*
 * Runs strace as a child process beside a session's program and evaluates what it traced.
 * attachTracer forks it and leaves its pid and the read end of its standard error in the Tracer;
 * attachTracer and finishTracer then poll both through readMessages and reapTracer until a
 * deadline. The functions after them work on plain values: they name the files to trace, turn a
 * trace into call names, number those and choose which to hit.
 */
#include "e2e/reliability_strace.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// True means no child is left to wait for. Resetting pid to -1 keeps the destructor from killing a
// process that has since been given the same number. With WNOHANG, waitpid returns 0 while strace
// still runs, which gives false.
bool reapTracer(Tracer& tracer, int options) {
    if (tracer.pid <= 0) return true;
    int status = 0;
    if (::waitpid(tracer.pid, &status, options) == tracer.pid) {
        tracer.pid = -1;
        return true;
    }
    return false;
}

// Reads one buffer at most; while the pipe is silent, the poll's timeout is what paces the
// callers' loops.
void readMessages(Tracer& tracer, int timeoutMs) {
    if (tracer.errorOutput < 0) return;
    pollfd pfd{tracer.errorOutput, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return;
    char buffer[4096];
    ssize_t n = ::read(tracer.errorOutput, buffer, sizeof buffer);
    if (n > 0) tracer.messages.append(buffer, static_cast<size_t>(n));
}

}  // namespace

Tracer::~Tracer() {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        reapTracer(*this, 0);
    }
    if (errorOutput >= 0) ::close(errorOutput);
}

testing::AssertionResult attachTracer(Tracer& tracer, const Session& s, const std::string& dir,
                                      const TraceOptions& options) {
    std::vector<std::string> args = {"/usr/bin/strace",     "-o", options.traceFile,       "-p",
                                     std::to_string(s.pid), "-e", "trace=" + options.calls};
    if (!options.inject.empty()) {
        args.push_back("-e");
        args.push_back("inject=" + options.inject);
    }
    for (const std::string& p : options.paths) {
        args.push_back("-P");
        args.push_back(p);
    }
    // The pointers lead into the strings of args, which must not change from here on. All of this
    // is built before the fork, so the child has only system calls left to make.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // O_CLOEXEC closes both pipe ends when strace is executed; the copy that dup2 makes as
    // descriptor 2 does not inherit the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return testing::AssertionFailure() << "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        // Relative paths given to -P are resolved against strace's directory.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::dup2(pipeFds[1], 2);
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Stored before the wait, so that the destructor ends strace even when the deadline passes.
    tracer.pid = pid;
    tracer.errorOutput = pipeFds[0];
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        readMessages(tracer, 20);
        // Searches all the text gathered so far, so a word split between two reads is still found.
        if (tracer.messages.find("attached") != std::string::npos)
            return testing::AssertionSuccess();
        if (reapTracer(tracer, WNOHANG))
            return testing::AssertionFailure()
                   << "strace ended before it attached: " << tracer.messages;
    }
    return testing::AssertionFailure() << "strace did not attach: " << tracer.messages;
}

// Keeps reading while it waits, since strace would block on a full pipe and never end.
testing::AssertionResult finishTracer(Tracer& tracer) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        readMessages(tracer, 10);
        if (reapTracer(tracer, WNOHANG)) return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "strace did not end: " << tracer.messages;
}

std::vector<std::string> tracedPaths(const std::string& dir,
                                     const std::vector<std::string>& names) {
    std::vector<std::string> paths = {".", dir};
    for (const std::string& name : names) {
        paths.push_back(name);
        paths.push_back(dir + "/" + name);
    }
    return paths;
}

std::vector<std::string> tracedCalls(const std::string& traceFile) {
    std::vector<std::string> calls;
    std::ifstream in(traceFile);
    std::string line;
    while (std::getline(in, line)) {
        // strace -f puts the thread's id in front.
        const std::size_t digits = line.find_first_not_of("0123456789");
        // "1234 read(3" becomes "read(3"; a line without a leading number stays as it is.
        if (digits > 0 && digits != std::string::npos && line[digits] == ' ')
            line.erase(0, line.find_first_not_of(' ', digits));
        // "name(args) = result"; signals ("---") and the end ("+++") are no calls.
        auto paren = line.find('(');
        if (paren == std::string::npos || line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0)
            continue;
        std::string name = line.substr(0, paren);
        // With -f, a call interrupted by another thread is printed twice, the second time as "<...
        // read resumed>"; skipping that line counts the call once.
        if (name.find_first_of(" <") != std::string::npos) continue;
        calls.push_back(name);
    }
    return calls;
}

std::vector<int> occurrences(const std::vector<std::string>& calls) {
    std::map<std::string, int> seen;
    std::vector<int> out;
    for (const std::string& c : calls) out.push_back(++seen[c]);
    // A new name starts at 0 in the map, so read, close, read gives 1, 1, 2.
    return out;
}

// With count 10, fullUpTo 3 and step 4 the points are 0, 1, 2, 6 and 9. The step must not be 0, as
// it is a divisor.
std::vector<int> sweepPoints(int count, int fullUpTo, int step) {
    std::vector<int> points;
    for (int i = 0; i < count; ++i)
        if (i < fullUpTo || (i - fullUpTo) % step == step - 1 || i == count - 1)
            points.push_back(i);
    return points;
}

std::string endOf(const Session& s) {
    if (!s.exited) return "running";
    // Checked first, because WEXITSTATUS has a meaning only after a normal exit.
    if (WIFSIGNALED(s.waitStatus)) return "signal " + std::to_string(WTERMSIG(s.waitStatus));
    return "status " + std::to_string(WEXITSTATUS(s.waitStatus));
}

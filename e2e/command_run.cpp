/*
 * Runs a program as a child process, moves its three standard streams through pipes in one poll
 * loop, and turns its wait status into a number. The argument and environment arrays are built
 * before the fork, so the child has only its descriptors, signal and directory to set before the
 * exec. The other functions that start a program go through runCommand. From the first run on, the
 * calling process ignores SIGPIPE.
 */
#include "e2e/command_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// The test's environment, less what a run sets itself and what would change
// the program's output behind the test's back.
std::vector<std::string> environmentFor(const CommandRun& run) {
    std::vector<std::string> result;
    auto nameOf = [](const std::string& pair) { return pair.substr(0, pair.find('=')); };
    for (char** at = environ; *at != nullptr; ++at) {
        std::string pair = *at;
        std::string name = nameOf(pair);
        // These names are dropped only from the inherited environment; a run that lists LC_ALL
        // itself still passes it on, because its own entries are appended after this loop.
        if (name == "LC_ALL" || name == "NO_COLOR" || name == "COLUMNS") continue;
        bool replaced = false;
        for (const std::string& own : run.environment) replaced = replaced || nameOf(own) == name;
        if (!replaced) result.push_back(pair);
    }
    for (const std::string& own : run.environment) result.push_back(own);
#ifdef MARLEK_BINARY_SANITIZED
    // Whatever starts the sanitized program: a shell, strace, flock, git.
    bool given = false;
    for (const std::string& own : run.environment) given = given || nameOf(own) == "ASAN_OPTIONS";
    if (!given) result.push_back(sanitizerOptions);
#endif
    return result;
}

}  // namespace

CommandResult runCommand(const CommandRun& run) {
    CommandResult result;
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps the child from carrying the pipes' original descriptors through the exec,
    // while the copies dup2 makes on 0, 1 and 2 stay open. Otherwise the program would hold the
    // write end of its own input and never read its end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return result;
    std::vector<std::string> environment = environmentFor(run);
    std::vector<char*> argv, envp;
    for (const std::string& a : run.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::signal(SIGPIPE, SIG_DFL);
        // Status 126 stands for a directory that could not be entered, 127 for a program that
        // could not be started.
        if (!run.directory.empty() && ::chdir(run.directory.c_str()) != 0) ::_exit(126);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    int inFd = in[1];
    // With no input, closing the pipe gives the program end of file at once. Otherwise writes must
    // not block: a program stuck on a full output pipe would wait for this process while it waits
    // for the program to read.
    if (run.input.empty()) {
        ::close(inFd);
        inFd = -1;
    } else {
        ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    int outFd = out[0], errFd = err[0];
    char buffer[65536];
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3];
        int count = 0;
        if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
        // A minute without any event ends the loop too.
        if (::poll(fds, static_cast<nfds_t>(count), 60000) <= 0) break;
        for (int i = 0; i < count; ++i) {
            // Any event counts, not just POLLIN: a closed pipe reports POLLHUP, and the read that
            // follows returns 0 and retires the descriptor.
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == inFd) {
                ssize_t put = ::write(inFd, run.input.data() + written, run.input.size() - written);
                if (put > 0) written += static_cast<std::size_t>(put);
                // A program may end without reading everything. The failed write then counts the
                // input as finished, so the pipe is closed just below.
                if (put < 0 && errno != EAGAIN) written = run.input.size();
                if (written == run.input.size()) {
                    ::close(inFd);
                    inFd = -1;
                }
                continue;
            }
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == outFd ? result.out : result.err;
            if (got > 0) {
                target.append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                (fds[i].fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    if (inFd >= 0) ::close(inFd);
    if (outFd >= 0) ::close(outFd);
    if (errFd >= 0) ::close(errFd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string marlekBinary() { return MARLEK_BINARY; }

CommandResult runMarlek(const std::string& directory, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
    CommandRun run;
    run.arguments.push_back(marlekBinary());
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.directory = directory;
    run.environment = environment;
    return runCommand(run);
}

bool testUser(const char* name, unsigned& uid, unsigned& gid) {
    if (::geteuid() != 0) return false;
    if (::getpwnam(name) == nullptr) {
        CommandRun add;
        add.arguments = {"useradd", "-M", "-N", "-s", "/usr/sbin/nologin", name};
        runCommand(add);
    }
    // The result of useradd is not looked at; this second lookup decides.
    const passwd* user = ::getpwnam(name);  // made here or by a test beside this one
    if (user == nullptr) return false;
    uid = user->pw_uid;
    gid = user->pw_gid;
    return true;
}

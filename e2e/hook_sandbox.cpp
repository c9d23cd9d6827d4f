/*
 * Runs a hook program in a mount namespace of its own and collects its exit status, its output and
 * what it sent to /dev/log. Two processes share the work: a child sets up the namespace, binds the
 * log socket and starts the hook as a grandchild, while the parent reads three pipes, for output,
 * errors and log messages. Directories, mount options and argument arrays are prepared before the
 * first fork, because the child must keep to plain system calls. The order of the mounts matters:
 * what is mounted inside /dev is set aside first, then the overlays go on, then it is put back.
 */
#include "e2e/hook_sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// In the child, where only plain calls are safe: a word on standard error,
// then the end.
[[noreturn]] void failSetUp(int err, const char* what) {
    // Taken first, since the writes below may change errno.
    const char* reason = std::strerror(errno);
    [[maybe_unused]] ssize_t put = ::write(err, what, std::strlen(what));
    put = ::write(err, reason, std::strlen(reason));
    put = ::write(err, "\n", 1);
    ::_exit(120);
}

// The pointers lead into the strings of words, which must stay alive and unchanged until execve
// has used them. The null at the end is what execve needs to find the end of the array.
std::vector<char*> pointersOf(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// The kernel lists each file system it knows on a line of its own, the name after a tab. Matching
// the tab and the line end as well keeps a longer name that contains "overlay" from counting.
std::string whyHooksCannotRun() {
    if (::geteuid() != 0) return "the hooks run as root, as their daemons run them";
    std::ifstream filesystems("/proc/filesystems");
    std::stringstream known;
    known << filesystems.rdbuf();
    if (known.str().find("\toverlay\n") == std::string::npos) return "no overlay file system here";
    return "";
}

// The status stays -1 when the scratch directory or the pipes cannot be made. From the child, 120
// means that the set-up failed, with the reason in err, and 127 that execve did.
HookResult runHook(const HookRun& run, const std::string& scratch) {
    HookResult result;
    // Everything the child needs is made before the fork. The test's files
    // are a layer read only; what the run writes (the socket of /dev/log)
    // goes to layers of the run's own, so that runs at once never meet.
    std::string own = scratch + "/run-XXXXXX";
    // mkdtemp replaces the X's in place, so own names the new directory from here on.
    if (::mkdtemp(own.data()) == nullptr) return result;
    std::vector<std::pair<std::string, std::string>> layers = run.layers;
    layers.emplace_back("", "/dev");
    std::vector<std::string> options;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::string upper = own + "/upper-" + std::to_string(i);
        const std::string work = own + "/work-" + std::to_string(i);
        ::mkdir(upper.c_str(), 0755);
        ::mkdir(work.c_str(), 0700);
        const std::string& test = layers[i].first;
        // The leftmost lower directory wins. A layer {"/t/etc", "/etc"} at index 0 becomes
        // lowerdir=/t/etc:/etc, with the test's files over the machine's. The entry for /dev has
        // no test directory, so its only lower one is /dev itself.
        options.push_back("lowerdir=" + (test.empty() ? "" : test + ":") + layers[i].second +
                          ",upperdir=" + upper + ",workdir=" + work);
    }
    // An overlay shows the lower directory's own file system but not what is mounted further
    // inside it, so these two would otherwise be missing from the new /dev.
    const std::vector<std::string> keptMounts = {"/dev/shm", "/dev/pts"};
    std::vector<std::string> keptAside;
    for (const std::string& kept : keptMounts) {
        keptAside.push_back(own + "/kept-" + kept.substr(kept.rfind('/') + 1));
        ::mkdir(keptAside.back().c_str(), 0700);
    }
    std::vector<std::string> arguments = run.arguments, environment = run.environment;
    std::vector<char*> argv = pointersOf(arguments), envp = pointersOf(environment);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");

    // With O_CLOEXEC the hook keeps only the copies dup2 makes as its standard streams. A stray
    // write end left open would keep the parent from ever seeing the end of a pipe.
    int out[2], err[2], messages[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        ::pipe2(messages, O_CLOEXEC) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::close(err[0]);
        ::close(messages[0]);
        if (::unshare(CLONE_NEWNS) != 0) failSetUp(err[1], "unshare: ");
        // A new namespace can still share mount events with the old one. Making every mount
        // private keeps the overlays below from spreading to the machine.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            failSetUp(err[1], "mount --make-rprivate /: ");
        // The file systems mounted inside /dev (shared memory, which
        // faketime uses, and the terminals) are kept aside and put back
        // inside its overlay.
        for (std::size_t i = 0; i < keptMounts.size(); ++i)
            if (::mount(keptMounts[i].c_str(), keptAside[i].c_str(), nullptr, MS_BIND | MS_REC,
                        nullptr) != 0)
                failSetUp(err[1], "mount --rbind: ");
        for (std::size_t i = 0; i < layers.size(); ++i)
            if (::mount("overlay", layers[i].second.c_str(), "overlay", 0, options[i].c_str()) != 0)
                failSetUp(err[1], "mount overlay: ");
        for (std::size_t i = 0; i < keptMounts.size(); ++i)
            if (::mount(keptAside[i].c_str(), keptMounts[i].c_str(), nullptr, MS_BIND | MS_REC,
                        nullptr) != 0)
                failSetUp(err[1], "mount --rbind: ");
        // Bound once /dev is an overlay, so the socket is created in this run's upper layer, and
        // before the hook starts, so that its first message finds a listener.
        const int log = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (log < 0 || ::bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            failSetUp(err[1], "bind /dev/log: ");
        const pid_t hook = ::fork();
        if (hook == 0) {
            const int nothing = ::open("/dev/null", O_RDONLY);
            ::dup2(nothing, 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        int status = 0;
        while (::waitpid(hook, &status, 0) < 0 && errno == EINTR) {
        }
        // logger has sent every message by the time the hook ends.
        char buffer[8192];
        // MSG_DONTWAIT ends the loop when the queue is empty. Each message gets a zero byte after
        // it, because a pipe does not keep the bounds between datagrams.
        for (ssize_t got; (got = ::recv(log, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
            [[maybe_unused]] ssize_t put = ::write(messages[1], buffer, static_cast<size_t>(got));
            put = ::write(messages[1], "", 1);
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::close(out[1]);
    ::close(err[1]);
    ::close(messages[1]);
    std::string logged;
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {messages[0], POLLIN, 0}};
    std::string* targets[3] = {&result.out, &result.err, &logged};
    for (int open = 3; open > 0;) {
        // All three pipes are read as data comes, since a hook that filled one nobody read would
        // block. A minute without an event on any of them ends the reading.
        if (::poll(fds, 3, 60000) <= 0) break;
        for (int i = 0; i < 3; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                targets[i]->append(buffer, static_cast<size_t>(got));
            } else {
                ::close(fds[i].fd);
                // poll skips a negative descriptor, so the entry can stay in its place and i still
                // matches targets.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A hook ended by signal 15 makes the child exit with 143, which passes through here
    // unchanged. The 128 added here is for a signal that ends the child itself.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (std::size_t from = 0; from < logged.size();) {
        const std::size_t end = logged.find('\0', from);
        result.systemLog.push_back(logged.substr(from, end - from));
        // "a\0b\0" gives two messages: after the second, from equals the size and the loop ends
        // without an empty third.
        from = end == std::string::npos ? logged.size() : end + 1;
    }
    return result;
}

#pragma once
// The hooks of pppd and NetworkManager run as those daemons run them: as
// root, with their arguments and their environment alone, through this
// machine's own /etc/ppp/ip-up, run-parts, runuser and logger. Each run has
// a mount namespace of its own in which a few directories show the test's
// files over the machine's (an overlay): in /etc the hooks installed and
// /etc/default/marlek, marlek in /usr/local/bin, and a /dev/log whose
// messages the test reads as the system log would. Nothing outside the
// namespace changes, so runs in parallel never meet.

#include <string>
#include <utility>
#include <vector>

struct HookRun {
    std::vector<std::string> arguments;    // the program first, as the daemon starts it
    std::vector<std::string> environment;  // all of it: the daemons clear their own
    // Each a directory of the test's files and the directory they show in.
    std::vector<std::pair<std::string, std::string>> layers;
};

struct HookResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
    std::vector<std::string> systemLog;  // each message as logger sent it
};

// Empty when hooks can run here; otherwise why not (not root, no overlays).
std::string whyHooksCannotRun();
// Runs the hook; scratch is a directory of the test's where each run keeps
// the layers it writes.
HookResult runHook(const HookRun& run, const std::string& scratch);

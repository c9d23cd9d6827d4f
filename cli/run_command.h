#pragma once
// `marlek run`: a session as long as a command runs (pon provider nodetach,
// ssh host), the command in the foreground with the terminal and Ctrl-C.

#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"

struct RunOptions {
    std::string id;                    // empty: the unnamed session
    std::vector<std::string> command;  // COMMAND and its arguments
};

inline constexpr std::string_view runUsage =
    "Usage: marlek run [--id NAME] [--] COMMAND [ARG]...\n"
    "Opens a session, runs COMMAND in the foreground (the terminal and Ctrl-C go\n"
    "to it) and stops the session when COMMAND ends, however it ends, recording\n"
    "it as 'marlek stop' does; the entries go to standard error. Ends with\n"
    "COMMAND's status, 128+N when a signal N ended it. A COMMAND that cannot be\n"
    "started records nothing and ends with 127 (126 when it is there but cannot\n"
    "be run), as a shell does.\n"
    "\n"
    "Options:\n"
    "  --id NAME   the session's name; without it, the unnamed one\n"
    "  -h, --help  show this help and exit\n"
    "\n"
    "A session of that name already open is an error (status 1): COMMAND does\n"
    "not run.\n";

Parsed parseRun(Arguments& args, RunOptions& options);
int runRun(const RunOptions& options);

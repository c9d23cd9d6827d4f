#pragma once
// Runs the real binary (or a reader such as hledger) without a terminal:
// standard input from a string, standard output and error caught whole, the
// exit status. For the command line's end-to-end tests.

#include <string>
#include <vector>

// What the sanitized program is run with, whatever starts it: ASan wants its
// runtime first in the library list, but faketime's preload comes first and
// does no harm there; the leak check cannot run in a program under strace
// (it stops the program's threads with ptrace itself) and ends it with
// status 1, so the unit tests check for leaks.
inline constexpr const char* sanitizerOptions = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";

struct CommandRun {
    std::vector<std::string> arguments;    // arguments[0] is the program
    std::string directory;                 // where it starts; empty: here
    std::vector<std::string> environment;  // NAME=VALUE put over the test's own
    std::string input;                     // its standard input
};

struct CommandResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

CommandResult runCommand(const CommandRun& run);

// The marlek binary under test.
std::string marlekBinary();
// `marlek ARGUMENTS...` in directory.
CommandResult runMarlek(const std::string& directory, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {});

// A real user of the tests' own, for a case that needs one who is not root
// (a limit root is exempt from, a log another user owns): made with useradd
// the first time, with no home and no shell. False when not root.
bool testUser(const char* name, unsigned& uid, unsigned& gid);

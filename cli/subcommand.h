#pragma once
// A subcommand as the command line's table holds it, and the one way every
// subcommand starts: its arguments parsed, then help or a usage error (no
// file touched), else the -C directories entered and the run.

#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"

// Usage errors end with EX_USAGE of sysexits.h, apart from every runtime
// error's number.
inline constexpr int usageStatus = 64;

struct SubcommandCall {
    Arguments args;
    std::vector<std::string> directories;  // each -C DIR, in order
    std::string_view usage;                // the subcommand's help
};

struct Subcommand {
    std::string_view name;
    std::string_view summary;  // its line in the program's help, under the synopsis
    std::string_view usage;    // its own help, which gives the synopsis
    int (*start)(SubcommandCall& call);
};

// "marlek: ERROR" and the usage on standard error; the usage status.
int usageError(std::string_view error, std::string_view usage);
// Each directory in turn, as if marlek had been started there; one that
// cannot be entered ends the program with its runtime error.
void enterDirectories(const std::vector<std::string>& directories);
// The text on standard output, status 0.
int printUsage(std::string_view usage);

template <typename Options, Parsed (*parse)(Arguments&, Options&), int (*run)(const Options&)>
int startSubcommand(SubcommandCall& call) {
    Options options;
    switch (parse(call.args, options)) {
        case Parsed::help: return printUsage(call.usage);
        case Parsed::usageError: return usageError(call.args.error, call.usage);
        case Parsed::run: break;
    }
    enterDirectories(call.directories);
    return run(options);
}

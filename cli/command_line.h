#pragma once
// The command line: `marlek` alone (or with -C DIR only) is the full-screen
// program; a subcommand adds an entry, reports totals, exports the log for
// the tools people already use, merges copies of the log (merge, and
// merge-file for git) or imports other tools' files. Every subcommand is
// named once, in the table of cli/command_line.cpp.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/subcommand.h"

// What the program's own options and its first operand asked for.
enum class ProgramRequest { fullScreen, subcommand, help, version, usageError };

struct ProgramLine {
    ProgramRequest request = ProgramRequest::fullScreen;
    std::vector<std::string> directories;    // each -C DIR, in order
    const Subcommand* subcommand = nullptr;  // a subcommand, or the one whose help is asked
    int first = 0;                           // argv index of the subcommand's name
    std::string error;                       // a usage error, without "marlek: "
};

// Reads the options before the subcommand from argv[1..argc): -C DIR (or
// -CDIR), -h/--help, --version, then the subcommand's name.
ProgramLine parseProgramLine(int argc, char** argv);

// The table: every subcommand, in the order the help lists them.
std::span<const Subcommand> subcommands();
const Subcommand* findSubcommand(std::string_view name);
// The program's help, its list of commands from the table.
std::string programUsage();
// A subcommand's synopsis as the program's help shows it after "  NAME ":
// the one that usage gives after "Usage: marlek NAME ", "[OPTION]..."
// spelt out as the options usage lists but -h, wrapped at 80 columns
// between the bracketed parts (or before a '|' inside one) with lines
// after the first indented by nine.
std::string helpSynopsis(std::string_view name, std::string_view usage);

// Runs what argv asks for unless that is the full-screen program: true with
// the exit status in status. False (the -C directories entered) when the
// full-screen program is to start.
bool runCommandLine(int argc, char** argv, int& status);

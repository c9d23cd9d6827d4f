// Marlek: a log of the time spent on line and what it cost.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "store/clock.h"
#include "cli/command_line.h"
#include "app/main_loop.h"
#include "console/os_errors.h"
#include "console/program_end.h"
#include "console/terminal.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CommandLine line;
    std::string error;
    if (!parseCommandLine(arguments, line, error)) {
        // Nothing is started and no file touched.
        std::fprintf(stderr, "marlek: %s\n", error.c_str());
        std::fputs(std::string(usageText(line.command)).c_str(), stderr);
        return 2;
    }
    // Help and the version need no directory.
    bool helpOnly =
        line.helpAsked || line.command == Command::help || line.command == Command::version;
    for (const std::string& directory : line.directories)
        if (!helpOnly && ::chdir(directory.c_str()) != 0)
            runtimeError(osErrorNumber(errno, directory + "/"), "chdir " + directory);
    if (line.command != Command::fullScreen) return runCommandLine(line);

    if (!startTerminal()) {
        std::fprintf(stderr, "marlek: %s\n", terminalProblem().c_str());
        return 1;
    }
    ClockStamp stamp;
    captureClock(stamp);
    runMainLoop(stamp);
    endProgram(0);
}

// Marlek: a log of the time spent on line and what it cost.

#include <cstdio>

#include "app/main_loop.h"
#include "cli/command_line.h"
#include "console/program_end.h"
#include "console/standard_streams.h"
#include "console/terminal.h"
#include "store/clock.h"

int main(int argc, char** argv) {
    guardStandardStreams();
    int status = 0;
    if (runCommandLine(argc, argv, status)) return status;

    if (!startTerminal()) {
        std::fprintf(stderr, "marlek: %s\n", terminalProblem().c_str());
        return 1;
    }
    ClockStamp stamp;
    captureClock(stamp);
    runMainLoop(stamp);
    endProgram(0);
}

// Marlek: a log of the time spent on line and what it cost.

#include <cstdio>

#include "app/clock.h"
#include "app/main_loop.h"
#include "console/program_end.h"
#include "console/terminal.h"

int main() {
    if (!startTerminal()) {
        std::fputs("marlek: needs a terminal on standard input and output\n", stderr);
        return 1;
    }
    ClockStamp stamp;
    captureClock(stamp);
    runMainLoop(stamp);
    endProgram(0);
}

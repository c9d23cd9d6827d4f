#include "console/program_end.h"

#include <cstdio>
#include <string>

#include "console/screen.h"
#include "console/terminal.h"

void runtimeError(int errorNumber, std::string_view location) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", errorNumber);
    std::string line = "Runtime error ";
    line += digits;
    line += " at ";
    line += location;
    line += '.';
    writeText(line);
    endLine();
    // Without a terminal (the command line) nobody would see the screen
    // model, so the line goes to standard error as well, named as a tool's is.
    if (!terminalActive()) {
        std::fputs("marlek: ", stderr);
        std::fputs(line.c_str(), stderr);
        std::fputc('\n', stderr);
    }
    endProgram(errorNumber);
}

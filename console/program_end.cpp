#include "console/program_end.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "console/screen.h"
#include "console/terminal.h"

namespace {

int holdDepth = 0;
sigset_t maskBeforeHold;

// The signals that end the program, held off while a file is replaced.
sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    return set;
}

}  // namespace

void runtimeError(int errorNumber, std::string_view location) {
    runtimeError(errorNumber, location, {});
}

void runtimeError(int errorNumber, std::string_view location, std::string_view cause) {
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
        if (!cause.empty()) {
            const std::string said = "marlek: " + std::string(cause) + "\n";
            std::fwrite(said.data(), 1, said.size(), stderr);
        }
        std::fputs("marlek: ", stderr);
        std::fputs(line.c_str(), stderr);
        std::fputc('\n', stderr);
    }
    endProgram(errorNumber);
}

void endProgram(int status) { stopTerminalAndExit(status); }

void holdSignals() {
    if (holdDepth++ > 0) return;
    const sigset_t held = endingSignals();
    ::sigprocmask(SIG_BLOCK, &held, &maskBeforeHold);
}

void releaseSignals() {
    if (holdDepth == 0) return;
    // A signal that came while held is delivered here and ends the program.
    if (--holdDepth == 0) ::sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

/*
 * Holds the steps startSubcommand shares among subcommands: a usage error, the help, and entering
 * the -C directories.
 */
#include "cli/subcommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/text_output.h"
#include "console/os_errors.h"
#include "console/program_end.h"

int usageError(std::string_view error, std::string_view usage) {
    // The precisions bound both texts, as a string_view need not end in a null.
    std::fprintf(stderr, "marlek: %.*s\n%.*s", static_cast<int>(error.size()), error.data(),
                 static_cast<int>(usage.size()), usage.data());
    return usageStatus;
}

void enterDirectories(const std::vector<std::string>& directories) {
    // Each step starts from the last: -C a -C b ends in a/b.
    for (const std::string& directory : directories)
        if (::chdir(directory.c_str()) != 0)
            runtimeError(osErrorNumber(errno, directory + "/"), "chdir " + directory);
}

int printUsage(std::string_view usage) {
    TextOutput out;
    putText(out, usage);
    flushOutput(out);
    return 0;
}

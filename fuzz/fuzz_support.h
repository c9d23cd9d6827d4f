#pragma once
// What the fuzz targets share: a failure of the program comes back to the
// target as an exception instead of ending the process, and the target runs
// in a scratch directory of its own.

#include <cstdint>
#include <string>
#include <string_view>

#include "testing/scratch_directory.h"

// Thrown by the fuzz build's runtimeError: an accepted outcome for any input,
// as long as nothing was left broken on the way.
struct FuzzRuntimeError {
    int errorNumber = 0;
    std::string location;
};

// Makes the process's scratch directory (testing/scratch_directory.h) the
// current one, once per process; every later call returns its path.
const std::string& enterFuzzDirectory();

// Writes bytes to name in the current directory, replacing what was there.
void putFuzzFile(const std::string& name, std::string_view bytes);

// The descriptors open now, so that those a failed operation leaves open
// (a failure ends the program, which never closes them) can be let go.
// A failed operation opens at most a few, each at the lowest free number,
// so a short window from the lowest free one is all that is watched.
struct OpenDescriptors {
    int lowestFree = 0;
    std::uint32_t open = 0;  // bit i: lowestFree + i was open already
};
void noteOpenDescriptors(OpenDescriptors& before);
void closeDescriptorsOpenedSince(const OpenDescriptors& before);

// Ends the run with a message when a property fails: libFuzzer keeps the
// input that did it.
[[noreturn]] void propertyFailed(std::string_view what);

// Runs read() on an input of the fuzzer's: true when it read it, false when
// it refused it as a bad input must, with error 106, the descriptors it left
// open let go; any other failure is a finding. before gets the descriptors
// open before the reading, for expectNoneLeftOpen.
template <typename Read>
bool readOrRefused(OpenDescriptors& before, const Read& read) {
    noteOpenDescriptors(before);
    try {
        read();
    } catch (const FuzzRuntimeError& failure) {
        closeDescriptorsOpenedSince(before);
        if (failure.errorNumber != 106)
            propertyFailed("a bad line ended with an error other than 106");
        return false;
    }
    return true;
}

// A finding when a reading that returned left a file open.
void expectNoneLeftOpen(const OpenDescriptors& before);

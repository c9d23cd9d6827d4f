#pragma once
// Tests of what a failed file operation leaves behind: the fixture (a
// scratch directory of its own, no fault planned at either end) and the
// sweep that makes each file operation of a piece of work fail in turn
// (store/file_faults.h counts them).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "store/file_faults.h"
#include "testing/scratch_directory_test.h"

class FileFaultTest : public ScratchDirectoryTest {
protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        planFault({});
    }
    void TearDown() override {
        planFault({});
        ScratchDirectoryTest::TearDown();
    }
};

// How many file operations one run of work makes, no fault planned.
template <typename Work>
int fileOperationsOf(Work work) {
    planFault({});
    work();
    return fileOperationsSinceLastPlan();
}

// How every run of a sweep fails: the errno injected, the exit status it
// ends with and a regular expression its standard error matches.
struct FaultEnding {
    int error = 0;
    int status = 0;
    std::string message;
};

// Runs work once for each of its first `operations` file operations, that
// operation failing with ending.error, each run in a child process after
// lay() has set the files out afresh; every run must end as ending says.
// check(n) then looks at what run n left.
template <typename Lay, typename Work, typename Check>
void sweepFileFaults(int operations, const FaultEnding& ending, Lay lay, Work work, Check check) {
    for (int n = 1; n <= operations; ++n) {
        lay();
        EXPECT_EXIT(
            {
                planFault({n, ending.error});
                work();
                std::exit(0);
            },
            testing::ExitedWithCode(ending.status), ending.message)
            << "error " << ending.error << " at operation " << n;
        check(n);
    }
}

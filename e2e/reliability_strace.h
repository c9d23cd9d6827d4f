#pragma once
// strace attached to a running session's program, for the reliability
// cases: it traces, or makes fail, the system calls on the named files, so a
// case can end the program at the Nth file operation (SIGKILL), slow it down
// at one (a delay) or make one fail (an errno).

#include <gtest/gtest.h>
#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "e2e/harness.h"

// The calls of the file layer on a file's path or descriptor.
inline constexpr const char* fileCalls =
    "openat,read,write,fsync,fdatasync,close,rename,renameat,renameat2,unlink,unlinkat,"
    "newfstatat,fstat,statx,lseek,ftruncate";

struct TraceOptions {
    std::vector<std::string> paths;  // -P, as given
    std::string calls = fileCalls;   // the calls traced
    std::string inject;              // an -e inject= rule, or empty
    std::string traceFile = "/dev/null";
};

// The strace process; the destructor ends and reaps it on every path.
struct Tracer {
    pid_t pid = -1;
    int errorOutput = -1;  // strace's standard error
    std::string messages;
    Tracer() = default;
    ~Tracer();
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;
};

// Attaches strace to the session's program, started in dir, and waits until
// it is attached.
testing::AssertionResult attachTracer(Tracer& tracer, const Session& s, const std::string& dir,
                                      const TraceOptions& options);
// Waits for strace to end once its program has gone.
testing::AssertionResult finishTracer(Tracer& tracer);

// -P forms of files in dir: each name relative (as the program passes it)
// and absolute (as a descriptor's path reads), and the directory itself.
std::vector<std::string> tracedPaths(const std::string& dir, const std::vector<std::string>& names);

// The names of the calls in a trace file, in the order they were made (with
// strace -f, of every thread).
std::vector<std::string> tracedCalls(const std::string& traceFile);

// For each call of a sequence, its place among the calls of the same name
// (1-based): what inject's when= counts with -P.
std::vector<int> occurrences(const std::vector<std::string>& calls);

// The indexes (0-based) of a sweep over count operations: every one up to
// fullUpTo, then every step-th, and always the last.
std::vector<int> sweepPoints(int count, int fullUpTo, int step);

// How a program ended: "status N", "signal N" or "running".
std::string endOf(const Session& s);

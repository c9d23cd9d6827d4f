#pragma once
// Test and benchmark hooks of the file layer, compiled into the library but
// included only by tests, benchmarks and fuzz targets.

// Make the nth file operation from now (1-based) fail with error (an errno
// value); 0 turns injection off. The operations counted are the system calls
// of the file layer: stat, fstat, open, dup, read, pread, write, pwrite,
// fsync, close, rename and unlink (the directory scan that matches a name's
// letter case is not counted). fileOperationsSinceLastPlan gives how many ran
// since the last plan.
struct FaultPlan {
    int failAt = 0;
    int error = 0;
};
void planFault(FaultPlan plan);
int fileOperationsSinceLastPlan();

// Leave out the flushes to disk (fsync) of a replacement, so a rewrite can be
// timed beside a plain copy without the disk's latency.
void skipDiskFlushes(bool skip);

#pragma once
// Test and benchmark hooks of the file layer, compiled into the library but
// included only by tests, benchmarks and fuzz targets.

// Make the nth file operation from now (1-based) fail with error (an errno
// value); 0 turns injection off. The operations counted are the system calls
// of the file layer (store/system_calls.h): stat, lstat, fstat, open, dup,
// read, pread, write, pwrite, ftruncate, lseek, fsync, fchmod, close,
// rename, unlink, realpath and faccessat. Left out, because a failure there
// is met another way than by ending the operation with its error:
// - the directory scan that matches a name's letter case (opendir, readdir,
//   closedir): a failed scan only finds no other spelling;
// - the lstat with which a rewrite first looks for its file: a failed one
//   sends it on to the other spellings;
// - fchown: a refused owner is met by keeping what the user may give;
// - the lock (store/file_lock.cpp: open, fstat, flock, close): a refused open
//   is tried again read-only, a failed fstat is error 5 whatever its errno,
//   and a failed flock is tried again until the wait is over;
// - what a failure itself does on its way out (removing the unfinished
//   replacement, closing the directory whose flush failed), and umask, which
//   cannot fail.
// fileOperationsSinceLastPlan gives how many ran since the last plan.
struct FaultPlan {
    int failAt = 0;
    int error = 0;
};
void planFault(FaultPlan plan);
int fileOperationsSinceLastPlan();

// Leave out the flushes to disk (fsync) of a replacement, so a rewrite can be
// timed beside a plain copy without the disk's latency.
void skipDiskFlushes(bool skip);

#pragma once
// The runtime error number for an operating-system error, one map for the
// files and the printer alike, in the numbers of the old DOS run-time: 2 file
// not found, 3 path not found, 4 too many open files, 5 access denied, 101
// disk full, 150 write-protected disk, 152 device not ready, 160 write fault,
// 162 hardware failure; any other error gives its own errno. No error gives 1
// or 10, the statuses of `marlek check`'s warning and spent allowance: EPERM
// (1) is access denied, and ECHILD (10), which no file call gives, a
// hardware failure.

#include <string_view>

// path is the name the failed call was given: a missing file (2) is told
// apart from a missing directory (3) by whether its directory exists.
int osErrorNumber(int error, std::string_view path = {});

// A file-size limit (ulimit -f) must fail the write with EFBIG, which the map
// turns into 101, instead of killing the program unseen with SIGXFSZ. Every
// writer of files calls this before it writes; it acts once.
void setAsideFileSizeSignal();

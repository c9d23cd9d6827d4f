#pragma once
// The count of the file layer's system calls, on which a test may plan a
// fault (store/file_faults.h). Every counted call of store/system_calls.h
// asks here first.

// Counts one system call; true when the planned fault falls on it, errno
// then set to the planned error and the plan spent.
bool faultDue();
// Whether the flushes to disk are left out (a benchmark's choice).
bool diskFlushesSkipped();

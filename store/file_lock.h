#pragma once
// The lock that makes each read-modify-write of a file one step for every
// copy of the program: an advisory flock(2) on MARLEK.LCK in the directory of
// the file being rewritten. The lock file is only ever opened and locked,
// never renamed or removed, so every copy locks the same file however often
// the log beside it is replaced; the kernel lets the lock go when its holder
// ends, by a crash or a kill too, so no copy is ever stopped by a dead one.

#include <string>

struct FileLock {
    int fd = -1;  // MARLEK.LCK, open and locked; -1 when not held
    FileLock() = default;
    ~FileLock();  // lets the lock go
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
};

// How long a copy waits for another to let the lock go, and the error it
// ends with then: "Runtime error 033 at lockFile MARLEK.LCK." (33, the old
// DOS number of a lock violation).
inline constexpr int lockWaitMs = 10000;
inline constexpr int lockTimeoutError = 33;

// A copy kept waiting longer than lockNoticeMs says so once on standard
// error, "marlek: waiting for another copy of marlek to finish...", when
// lock waits are announced: the subcommands announce them, so a script or a
// user at a prompt knows why nothing happens; the full-screen program does
// not, as the line would garble its screen. Off until turned on.
inline constexpr int lockNoticeMs = 1000;
void announceLockWaits(bool announced);

// Takes the lock of the files in the directory that prefix names, waiting up
// to lockWaitMs while another copy holds it.
void takeFileLock(FileLock& lock, const std::string& directoryPrefix);
void releaseFileLock(FileLock& lock);

#pragma once
// The system calls of the file layer, each counted by the fault plan
// (store/fault_counter.h) and retried on EINTR where the call may be
// interrupted. They end nothing: -1 (or false) with errno set, as the system
// gives it. A name holding a NUL byte would reach the system cut short,
// naming another file: it names none (ENOENT).

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

// True, with errno set to ENOENT, when path holds a NUL byte.
bool unusableName(const std::string& path);

int sysStat(const std::string& path, struct stat& info);
// The link itself, not what it names; the name is taken up to its first NUL
// byte, as the system would.
int sysLstat(const char* path, struct stat& info);
int sysFstat(int fd, struct stat& info);
// Every descriptor is closed on exec.
int sysOpen(const std::string& path, int flags, mode_t mode = 0);
ssize_t sysRead(int fd, char* data, std::size_t size);
ssize_t sysWrite(int fd, const char* data, std::size_t size);
ssize_t sysPread(int fd, char* data, std::size_t size, off_t offset);
ssize_t sysPwrite(int fd, const char* data, std::size_t size, off_t offset);
int sysFtruncate(int fd, off_t length);
off_t sysLseek(int fd, off_t offset);  // from the start of the file
// 0 without a flush when diskFlushesSkipped().
int sysFsync(int fd);
// Starts writing bytes [from, from + length) of fd to disk and does not wait
// for them (sync_file_range); 0 and nothing started when
// diskFlushesSkipped().
int sysStartWriteback(int fd, off_t from, off_t length);
// Gives the file the blocks of its first length bytes (fallocate), its
// length left as it is: only the bytes written make it longer, so a short
// count never leaves zeros at its end.
int sysReserveRoom(int fd, off_t length);
int sysFchmod(int fd, mode_t mode);
// The descriptor is let go even when the close fails.
int sysClose(int fd);
int sysRename(const std::string& from, const std::string& to);
int sysUnlink(const std::string& path);
// A second descriptor of fd.
int sysDup(int fd);
// A file of no name, held in memory, for bytes read from a pipe that must be
// read again where they stand.
int sysMemoryFile();
// Whether this user may write the file at path (the effective ids).
int sysMayWrite(const std::string& path);
// The file at the end of path's chain of links, in resolved; false when
// there is none.
bool sysRealPath(const std::string& path, std::string& resolved);

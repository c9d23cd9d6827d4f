#pragma once
// The file layer's failures and its operations on open files. Every failure
// ends the program with a "Runtime error" line naming the operation and the
// file; callers never see an error code. Names are matched in
// store/file_names.h, a file is rewritten in store/file_rewrite.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Ends the program with "Runtime error NNN at OPERATION NAME.", removing an
// unfinished replacement first. Every failure of the file layer comes here.
[[noreturn]] void failFileOperation(int errorNumber, std::string_view operation,
                                    std::string_view name);
// The same for a system call that failed with error on path, the name on
// disk; name is the file as the program named it.
[[noreturn]] void failSystemCall(int error, std::string_view operation, std::string_view name,
                                 const std::string& path);

// The same for a file that could not be opened: an open (or the search for
// the name) that failed with error, or a file of another kind than the caller
// reads (kind, from stat). The reason goes in words to standard error before
// the runtime error line ("marlek: theirs: No such file or directory").
[[noreturn]] void failToOpen(int error, std::string_view operation, std::string_view name,
                             const std::string& path);
[[noreturn]] void refuseToOpen(unsigned kind, std::string_view operation, std::string_view name);

// From now on a failure removes the file at path, an unfinished replacement,
// until letGoOfReplacement: only the old file remains.
void holdAsReplacement(const std::string& path);
// The replacement is in its place (or gone): a failure leaves it.
void letGoOfReplacement();

// An open file: its descriptor and its name on disk, once matched without
// regard to case.
struct OpenedFile {
    int fd = -1;
    std::string path;
};

// Opens path, a file found for name, for reading; operation names the
// caller. Never waits on a FIFO: anything but a plain file (a directory
// opens and reads as empty, a device) ends the program with error 5.
int openPlainFile(const std::string& path, std::string_view name, std::string_view operation);
// Opens a file the user named, as named, to read it through: a plain file,
// or a pipe or FIFO (a shell's <(command)), which is read to its end, so
// waits for its writer as cat would; stream says which, and size how long a
// plain file is. A directory or a device (a terminal, /dev/zero, a disk)
// ends the program with error 5, as it does for merge.
int openToReadThrough(const std::string& path, std::string_view operation, bool& stream,
                      std::int64_t& size);
// Reads up to size bytes; 0 at the end of the file.
std::size_t readBytes(int fd, char* data, std::size_t size, std::string_view name,
                      const std::string& path);
// The one write loop: every byte is written or the program ends.
void writeBytes(int fd, std::string_view bytes, std::string_view name, const std::string& path);
void closeDescriptor(int fd, std::string_view name, const std::string& path);
// Writes bytes at offset of the file open in fd, as writeBytes does.
void writeBytesAt(int fd, std::string_view bytes, std::int64_t offset, std::string_view name,
                  const std::string& path);
// One pread and one pwrite (EINTR retried), counted as file operations:
// the bytes done, or -1 with errno set. They end nothing, for threads that
// note a failure and leave it to be reported in log order.
long readAt(int fd, char* data, std::size_t size, std::int64_t offset);
long writeAt(int fd, const char* data, std::size_t size, std::int64_t offset);
// Starts writing bytes [from, to) of the file open in fd to disk, without
// waiting for them: a long file written so is mostly on its way by the time
// it is flushed. A failure ends the program as a failed flush does.
void startWriteback(int fd, std::int64_t from, std::int64_t to, std::string_view name,
                    const std::string& path);
// Gives the file open in fd, just created, the blocks of the length bytes
// about to be written, where its file system can (fallocate): the writes
// are then quicker, and a disk without the room fails here, before any byte
// is written. Elsewhere the blocks are found as the bytes come.
void reserveRoom(int fd, std::int64_t length, std::string_view name, const std::string& path);
// Cuts the file open in fd to length bytes.
void cutToLength(int fd, std::int64_t length, std::string_view name, const std::string& path);
// Puts the file open in fd at offset, for the writes that follow.
void moveToOffset(int fd, std::int64_t offset, std::string_view name, const std::string& path);
// A second descriptor of the file open in fd, closed on exec.
int duplicateDescriptor(int fd, std::string_view operation, std::string_view name,
                        const std::string& path);
// The size of the file open in fd, and what tells it apart from another
// file, or from itself after a change: device, inode, change time.
struct FileFacts {
    std::int64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changed = 0;  // in nanoseconds
};
FileFacts factsOf(int fd, std::string_view operation, std::string_view name,
                  const std::string& path);

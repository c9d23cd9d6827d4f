#pragma once
// The file system beneath the text files: the system calls, names matched
// without regard to letter case, and the safe replacement of a file by a
// finished copy. Every failure ends the program with a "Runtime error" line
// naming the operation and the file; callers never see an error code.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/file_lock.h"

// Ends the program with "Runtime error NNN at OPERATION NAME.", removing an
// unfinished replacement first. Every failure of the file layer comes here.
[[noreturn]] void failFileOperation(int errorNumber, std::string_view operation,
                                    std::string_view name);
// The same for a system call that failed with error on path, the name on
// disk; name is the file as the program named it.
[[noreturn]] void failSystemCall(int error, std::string_view operation, std::string_view name,
                                 const std::string& path);

// The name the program gives, as it is used on disk: never cut.
std::string fileNameOf(std::string_view name);

// True when a plain file (not a directory) exists at name, letter case aside.
bool fileExists(std::string_view name);
// True when a plain file is there to read at path (letter case aside); false
// when nothing stands at the name in a directory that is there. Anything
// else ends the program: a link to nothing (error 2), a directory or a FIFO
// (5), no such directory (3). A log or a configuration the subcommands cannot
// read is never taken for an empty log or the default rates.
bool fileToRead(const std::string& path);

// An open file: its descriptor and its name on disk, once matched without
// regard to case.
struct OpenedFile {
    int fd = -1;
    std::string path;
};

// Opens the plain file at name for reading; operation names the caller.
OpenedFile openExisting(const std::string& name, std::string_view operation);
// Creates the file at name, or empties the one there, for writing. A new file
// takes the name as the program spells it.
OpenedFile createFile(const std::string& name, std::string_view operation);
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
// Cuts the file open in fd to length bytes.
void cutToLength(int fd, std::int64_t length, std::string_view name, const std::string& path);
// Puts the file open in fd at offset, for the writes that follow.
void moveToOffset(int fd, std::int64_t offset, std::string_view name, const std::string& path);
void eraseFile(std::string_view name);
// Gives a file a new name; it never replaces another file (error 5).
void renameFile(std::string_view oldName, std::string_view newName);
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

// ---- Rewriting a file in place.
//
// Every read-modify-write of the log and the configuration is a rewrite:
// beginRewrite, read the file as it now stands, write the new contents to a
// replacement beside it, commitReplacement (or eraseRewriteTarget), then
// endRewrite. The lock of the file's directory is held throughout, so copies
// of the program that share the file take their turns and none loses what
// another wrote.
struct Rewrite {
    std::string name;  // the file as the program names it, for messages
    // The file replaced: the name on disk, letter case aside; for a symbolic
    // link, the file at the end of its chain, so the link stays a link.
    std::string path;
    bool followedLink = false;
    // The file as it stood under the lock: whether there is one, and the mode,
    // owner and group that its replacement takes over.
    bool exists = false;
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
    FileLock lock;  // MARLEK.LCK in the directory of path
};

// Takes the lock of the file at name and looks at it. Ends the program with
// error 5 when the file is not a plain file or the user may not write it
// (whatever the directory allows; root may), with 2 for a dangling link and
// 33 when the lock is not had within 10 seconds; nothing is written then.
void beginRewrite(Rewrite& rewrite, std::string_view name);
// Lets the lock go, once the replacement is on disk.
void endRewrite(Rewrite& rewrite);

// From now on a failure removes the file at path, a replacement made with
// createFile, until commitReplacement puts it in its place.
void holdAsReplacement(const std::string& path);
// Opens the file of a rewrite for reading; operation names the caller.
int openRewriteTarget(const Rewrite& rewrite, std::string_view operation);
// Creates the replacement, tempName (as SORTFILE.DAT is named beside the
// log), beside the file replaced: afresh, mode 0600, never through a link.
// Whatever stands at that name in any letter case is removed first if it is
// a file or a link; anything else ends the program (error 5). Should the
// program fail before commitReplacement, the unfinished file is removed on
// the way out, so only the old file remains.
OpenedFile createReplacementFile(const Rewrite& rewrite, std::string_view tempName);
// Puts the replacement open in fd over the file of the rewrite: writes the
// rest of its bytes, gives it the old file's mode, owner and group (as far as
// the user may; a new file gets 0666 less the umask), flushes it to disk,
// closes it, renames it over the old file and flushes the directory. Until the
// rename the old file stays as it was. The ending signals are held throughout.
void commitReplacement(int fd, std::string_view rest, std::string_view tempName,
                       const std::string& tempPath, const Rewrite& rewrite);
// Removes the file of the rewrite, and anything left at tempName. Through a
// link the file it names is left empty instead, so the link stays a link.
void eraseRewriteTarget(const Rewrite& rewrite, std::string_view tempName);

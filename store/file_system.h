#pragma once
// The file system beneath the text files: the system calls, names matched
// without regard to letter case, and the safe replacement of a file by a
// finished copy. Every failure ends the program with a "Runtime error" line
// naming the operation and the file; callers never see an error code.

#include <cstddef>
#include <string>
#include <string_view>

// Ends the program with "Runtime error NNN at OPERATION NAME.", removing an
// unfinished replacement first. Every failure of the file layer comes here.
[[noreturn]] void failFileOperation(int errorNumber, std::string_view operation, std::string_view name);
// The same for a system call that failed with error on path, the name on
// disk; name is the file as the program named it.
[[noreturn]] void failSystemCall(int error, std::string_view operation, std::string_view name,
                                 const std::string& path);

// The name the program gives, as it is used on disk (at most 79 characters).
std::string fileNameOf(std::string_view name);

// True when a plain file (not a directory) exists at name, letter case aside.
bool fileExists(std::string_view name);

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
// createFile for the new contents of another file, to be finished by
// commitReplacement: should the program fail before that, the unfinished file
// is removed on the way out, so only the old target remains.
OpenedFile createReplacementFile(const std::string& name, std::string_view operation);

// Reads up to size bytes; 0 at the end of the file.
std::size_t readBytes(int fd, char* data, std::size_t size, std::string_view name,
                      const std::string& path);
// The one write loop: every byte is written or the program ends.
void writeBytes(int fd, std::string_view bytes, std::string_view name, const std::string& path);
void closeDescriptor(int fd, std::string_view name, const std::string& path);

void eraseFile(std::string_view name);
// Gives a file a new name; it never replaces another file (error 5).
void renameFile(std::string_view oldName, std::string_view newName);

// Puts the replacement open in fd over target: writes the rest of its bytes,
// flushes it to disk, closes it, renames it over target (under target's existing name when
// one differs only in case) and flushes the directory. Until the rename the
// old target stays as it was. The ending signals are held throughout.
void commitReplacement(int fd, std::string_view rest, std::string_view tempName, const std::string& tempPath,
                       std::string_view target);

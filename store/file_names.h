#pragma once
// Names matched without regard to letter case: the program names one file
// "MARLEK.CFG" in some places and "marlek.cfg" in others, and both reach the
// same file. The exact name is tried first, then an entry of the same
// directory whose last component differs only in case. Names are used
// whole: one made from a long data directory and a file name is never cut
// to another file's name.

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"

// The directory of path ("." for a name in the current one, "/" at the top).
std::string directoryOf(const std::string& path);
// The directory part of a name, with its trailing "/"; empty for a name in
// the current directory.
std::string directoryPrefixOf(const std::string& path);
// The entries of the directory that prefix names whose names equal base,
// letter case aside, each with the prefix in front.
std::vector<std::string> entriesNamed(const std::string& prefix, const std::string& base);
// How a name is looked at: through links (stat), or at a link itself
// (lstat). The look at a link is not counted by the fault plan, and any
// failure of it only sends the search on to the other spellings: a rewrite
// looks so for a link to follow, and looks again under the lock.
enum class NameLook { stat, lstat };
// Finds the file a name means: 0 and the name on disk in path, with what
// the look tells of it in info; or the errno of the failed look-up.
int findName(const std::string& name, std::string& path, struct stat& info,
             NameLook look = NameLook::stat);

// True when a plain file (not a directory) exists at name, letter case aside.
bool fileExists(std::string_view name);
// What a name that holds no plain file means to its reader.
enum class NotAFile {
    // Nothing to read when nothing stands at the name in a directory that is
    // there; anything else ends the program: a link to nothing (error 2), a
    // directory or a FIFO (5), no such directory (3). A log or a
    // configuration that cannot be read is never taken for an empty log or
    // the default rates.
    ends,
    // Nothing to read, whatever stands there: the full-screen program's
    // month total and browser show no log.
    isNone,
};
// The plain file at name, letter case aside, from one look: true and its
// name on disk in path; false when there is nothing to read (notAFile).
bool findFileToRead(const std::string& name, std::string& path, NotAFile notAFile);

// Opens the plain file at name for reading; operation names the caller.
OpenedFile openExisting(const std::string& name, std::string_view operation);
// Creates the file at name, or empties the one there, for writing. A new file
// takes the name as the program spells it.
OpenedFile createFile(const std::string& name, std::string_view operation);
// Removes the file at every name given, found letter case aside: names of one entry of a directory (w.DAT and
// ./w.DAT) remove it once, while a link and the file it names, or two hard
// links of one file, are two entries and each goes. Every name is looked at
// before the first is removed: one that is not there ends the program with
// nothing removed.
void eraseFiles(const std::vector<std::string>& names);
// Gives a file a new name; it never replaces another file (error 5).
void renameFile(std::string_view oldName, std::string_view newName);

#pragma once
// Rewriting a file in place. Every read-modify-write of the log and the
// configuration is a rewrite: beginRewrite, read the file as it now stands,
// write the new contents to a replacement beside it, commitReplacement (or
// eraseRewriteTarget), then endRewrite. The lock of the file's directory is
// held throughout, so copies of the program that share the file take their
// turns and none loses what another wrote.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/file_lock.h"
#include "store/file_system.h"

struct Rewrite {
    std::string name;  // the file as the program names it, for messages
    // The file replaced: the name on disk, letter case aside; for a symbolic
    // link, the file at the end of its chain, so the link stays a link.
    std::string path;
    bool followedLink = false;
    // The file as it stood under the lock: whether there is one, which file
    // it is, and the mode, owner and group that its replacement takes over.
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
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
// The same look without the lock, for a run that only shows what a rewrite
// would do: it creates nothing (not even the lock file) and writes nothing,
// so it asks only that the file be a plain file, not that the user may write
// it (a log on a read-only disk, or another user's, can still be read).
void lookBeforeRewrite(Rewrite& rewrite, std::string_view name);
// beginRewrite's look, the user's leave to write included, without taking
// the lock: for a file changed in a turn of the lock that another rewrite
// holds (MARLEK.ON beside the log), or the same file looked at again once
// replaced in the turn. rewrite.lock is left as it was.
void lookInTurn(Rewrite& rewrite, std::string_view name);
// Lets the lock go, once the replacement is on disk.
void endRewrite(Rewrite& rewrite);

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

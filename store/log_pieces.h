#pragma once
// A log put together from the bytes of an old log kept as they stand and
// lines written anew: pieces in order, each bytes [from, to) of the old log
// or of a text of new lines. Recording a line writes the log so, and so does
// merge-file; the old bytes go through one copy loop.

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"
#include "store/log_entry.h"
#include "store/text_file.h"

// Old bytes are read and copied in pieces of this size.
inline constexpr std::int64_t copyPieceBytes = 1 << 20;

struct LogPiece {
    // Where the piece goes in the new log; in the pieces of a part of the
    // old log, where its first line stood there.
    std::int64_t at = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    int text = -1;        // -1: the old log's bytes; else the text that holds them
    bool placed = false;  // already written at `at`, while the old log was read
};

struct LogPieces {
    std::vector<LogPiece> pieces;
    std::vector<std::string> texts;  // the lines written anew
    std::int64_t length = 0;         // the bytes of the pieces so far
};

// piece after the others, joined to the last where it follows on from it in
// the same bytes and mayJoin allows. Always inlined: the recording and the
// merges keep a line at a time, a million times for a long log.
[[gnu::always_inline]] inline void addPiece(std::vector<LogPiece>& pieces, const LogPiece& piece,
                                            bool mayJoin = true) {
    if (mayJoin && !pieces.empty()) {
        LogPiece& last = pieces.back();
        if (last.text == piece.text && last.to == piece.from && last.placed == piece.placed) {
            last.to = piece.to;
            return;
        }
    }
    pieces.push_back(piece);
}
// The old log's bytes [from, to) at the end of log.
[[gnu::always_inline]] inline void keepOldBytes(LogPieces& log, std::int64_t from, std::int64_t to,
                                                bool placed = false) {
    addPiece(log.pieces, {log.length, from, to, -1, placed});
    log.length += to - from;
}
// Bytes [from, to) of text number `text` at the end of log; mayJoin as above.
void addTextBytes(LogPieces& log, int text, std::int64_t from, std::int64_t to, bool mayJoin);
// entry written anew, as writeLogLine writes it, at the end of log's last
// text (a first one made where there is none).
void addNewLine(LogPieces& log, const LogEntry& entry);
// The pieces of more after those of log, its texts after log's.
void appendPieces(LogPieces& log, LogPieces&& more);
// The bytes of a piece of text.
std::string_view textOf(const std::vector<std::string>& texts, const LogPiece& piece);

// What the copy loop gives when the file ends before `to`: the log was cut
// short behind us.
inline constexpr int cutShort = -1;

// The one copy loop of old bytes: [from, to) of fd read a piece at a time
// into room, each piece handed to put(bytes, offset), offset its place in
// fd; put's false stops the copy. Gives 0, the errno of a failed read, or
// cutShort.
template <typename Put>
int copyOldBytes(int fd, std::int64_t from, std::int64_t to, std::string& room, const Put& put) {
    room.resize(static_cast<std::size_t>(copyPieceBytes));
    while (from < to) {
        const std::size_t want =
            to - from < copyPieceBytes ? static_cast<std::size_t>(to - from) : room.size();
        const long got = readAt(fd, room.data(), want, from);
        if (got < 0) return errno;
        if (got == 0) return cutShort;
        if (!put(std::string_view(room.data(), static_cast<std::size_t>(got)), from)) return 0;
        from += got;
    }
    return 0;
}

// Ends the program at what the copy loop gave, naming the old log.
void endAtCopyRead(int copied, std::string_view oldName);

// Writes the pieces of log in order to out, a replacement just created, the
// old bytes read from oldFd (named oldName in the messages) and written
// straight from the copy's room. A log of writebackBytes or more first gets
// its room on disk (reserveRoom), and every writebackBytes written are
// started on their way there, so that the flush before the rename finds
// little left to write (1,000,000 lines: delete --last from 75-82 ms to
// 56-62 ms, merge-file from 110 ms to 88 ms).
inline constexpr std::int64_t writebackBytes = 8 << 20;
void writePieces(const LogPieces& log, int oldFd, std::string_view oldName, TextFile& out);

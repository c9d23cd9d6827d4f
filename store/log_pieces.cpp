/*
 * Builds a log as a list of byte ranges and then writes it out. Pieces refer to the old log or to
 * a text by offset, so nothing old is copied until writePieces walks the list. The running length
 * gives each new piece its place, so it has to grow in step with the pieces.
 */
#include "store/log_pieces.h"

#include <utility>

#include "store/log_file.h"

void addTextBytes(LogPieces& log, int text, std::int64_t from, std::int64_t to, bool mayJoin) {
    // The length is still the one before these bytes, which is where the piece begins; a joined
    // piece keeps its earlier start.
    addPiece(log.pieces, {log.length, from, to, text}, mayJoin);
    log.length += to - from;
}

void addNewLine(LogPieces& log, const LogEntry& entry) {
    if (log.texts.empty()) log.texts.emplace_back();
    std::string& text = log.texts.back();
    const auto from = static_cast<std::int64_t>(text.size());
    text += logLineText(entry);
    addTextBytes(log, static_cast<int>(log.texts.size()) - 1, from,
                 static_cast<std::int64_t>(text.size()), true);
}

void appendPieces(LogPieces& log, LogPieces&& more) {
    const int texts = static_cast<int>(log.texts.size());
    for (LogPiece piece : more.pieces) {
        // With log.length 50 and two texts, a piece at 10 of text 0 moves to 60 and text 2; an
        // old-log piece keeps its -1.
        piece.at += log.length;
        if (piece.text >= 0) piece.text += texts;
        log.pieces.push_back(piece);
    }
    log.length += more.length;
    for (std::string& text : more.texts) log.texts.push_back(std::move(text));
}

std::string_view textOf(const std::vector<std::string>& texts, const LogPiece& piece) {
    return std::string_view(texts[static_cast<std::size_t>(piece.text)])
        .substr(static_cast<std::size_t>(piece.from),
                static_cast<std::size_t>(piece.to - piece.from));
}

void endAtCopyRead(int copied, std::string_view oldName) {
    const std::string name(oldName);
    // cutShort is -1, no errno, so it must be caught before the test for system errors.
    if (copied == cutShort) failFileOperation(100, "read", name);
    if (copied != 0) failSystemCall(copied, "read", name, name);
}

void writePieces(const LogPieces& log, int oldFd, std::string_view oldName, TextFile& out) {
    // The length as the pieces make it, whatever the caller counted.
    std::int64_t length = 0;
    for (const LogPiece& piece : log.pieces) length += piece.to - piece.from;
    if (length >= writebackBytes) reserveRoom(out.fd, length, out.name, out.path);
    std::string room;
    std::int64_t written = 0;  // the bytes of the pieces so far
    std::int64_t started = 0;  // on their way to disk up to here
    for (const LogPiece& piece : log.pieces) {
        if (piece.text >= 0) {
            // Lines written anew wait in out's buffer, many to a write.
            writeText(out, textOf(log.texts, piece));
            // Lines after the last old piece are still in out's buffer on return, for the caller's
            // close to write.
            written += piece.to - piece.from;
            continue;
        }
        // Old bytes go to the descriptor past the buffer, so lines waiting there must be written
        // first to keep their order.
        flushText(out);
        endAtCopyRead(copyOldBytes(oldFd, piece.from, piece.to, room,
                                   [&](std::string_view bytes, std::int64_t) {
                                       writeBytes(out.fd, bytes, out.name, out.path);
                                       written += static_cast<std::int64_t>(bytes.size());
                                       if (written - started >= writebackBytes) {
                                           startWriteback(out.fd, started, written, out.name,
                                                          out.path);
                                           started = written;
                                       }
                                       return true;
                                   }),
                      oldName);
    }
}

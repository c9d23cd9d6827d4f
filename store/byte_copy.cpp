#include "store/byte_copy.h"

#include <algorithm>
#include <cerrno>

#include "store/file_system.h"
#include "store/log_scan.h"

namespace {

constexpr std::int64_t pieceBytes = 1 << 20;

// What copying a piece met: the errno of a failed read or write, or a read
// that came back short (the source cut behind the reader).
struct alignas(64) PieceTrouble {
    int readError = 0;
    int writeError = 0;
    bool cutShort = false;
};

bool troubled(const PieceTrouble& trouble) {
    return trouble.readError != 0 || trouble.writeError != 0 || trouble.cutShort;
}

void copyPiece(const ByteSpan& piece, int from, int to, std::string& buffer,
               PieceTrouble& trouble) {
    buffer.resize(static_cast<std::size_t>(pieceBytes));
    const std::int64_t length = piece.to - piece.from;
    for (std::int64_t done = 0; done < length;) {
        const long got =
            readAt(from, buffer.data(), static_cast<std::size_t>(length - done), piece.from + done);
        if (got <= 0) {
            if (got < 0) trouble.readError = errno;
            trouble.cutShort = got == 0;
            return;
        }
        for (long put = 0; put < got;) {
            const long wrote = writeAt(to, buffer.data() + put, static_cast<std::size_t>(got - put),
                                       piece.at + done + put);
            if (wrote <= 0) {
                trouble.writeError = wrote < 0 ? errno : ENOSPC;
                return;
            }
            put += wrote;
        }
        done += got;
    }
}

struct CopyWork {
    std::vector<ByteSpan> pieces;
    std::vector<PieceTrouble> troubles;  // by piece
    PartQueue queue;
    int from = -1;
    int to = -1;
};

void copyPieces(CopyWork& work) {
    std::string buffer;
    for (std::size_t i; takePart(work.queue, i);) {
        copyPiece(work.pieces[i], work.from, work.to, buffer, work.troubles[i]);
        if (troubled(work.troubles[i])) return;
    }
}

}  // namespace

void copySpans(const std::vector<ByteSpan>& spans, unsigned threads, const CopyEnd& source,
               const CopyEnd& target) {
    CopyWork work;
    for (const ByteSpan& span : spans)
        for (std::int64_t from = span.from; from < span.to; from += pieceBytes)
            work.pieces.push_back({span.at + (from - span.from), from,
                                   from + pieceBytes < span.to ? from + pieceBytes : span.to});
    work.troubles.resize(work.pieces.size());
    work.queue.count = work.pieces.size();
    work.from = source.fd;
    work.to = target.fd;
    const std::size_t helpers =
        std::min<std::size_t>(std::max(threads, 1u), std::max<std::size_t>(work.pieces.size(), 1)) -
        1;
    runOnThreads(helpers, [&](std::size_t) { copyPieces(work); });
    for (const PieceTrouble& trouble : work.troubles) {
        if (trouble.readError != 0)
            failSystemCall(trouble.readError, "read", source.name, source.path);
        if (trouble.cutShort) failFileOperation(100, "read", source.name);
        if (trouble.writeError != 0)
            failSystemCall(trouble.writeError, "write", target.name, target.path);
    }
}

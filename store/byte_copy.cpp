#include "store/byte_copy.h"

#include <cerrno>

#include "store/file_system.h"
#include "store/parallel.h"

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

}  // namespace

void copySpans(const std::vector<ByteSpan>& spans, unsigned threads, const CopyEnd& source,
               const CopyEnd& target) {
    std::vector<ByteSpan> pieces;
    for (const ByteSpan& span : spans)
        for (std::int64_t from = span.from; from < span.to; from += pieceBytes)
            pieces.push_back({span.at + (from - span.from), from,
                              from + pieceBytes < span.to ? from + pieceBytes : span.to});
    std::vector<PieceTrouble> troubles(pieces.size());            // by piece
    std::vector<std::string> buffers(threads > 0 ? threads : 1);  // by thread
    // A thread that met trouble takes no more pieces.
    forEachPart(pieces.size(), buffers.size(), [&](std::size_t i, std::size_t thread) {
        copyPiece(pieces[i], source.fd, target.fd, buffers[thread], troubles[i]);
        return !troubled(troubles[i]);
    });
    for (const PieceTrouble& trouble : troubles) {
        if (trouble.readError != 0)
            failSystemCall(trouble.readError, "read", source.name, source.path);
        if (trouble.cutShort) failFileOperation(100, "read", source.name);
        if (trouble.writeError != 0)
            failSystemCall(trouble.writeError, "write", target.name, target.path);
    }
}

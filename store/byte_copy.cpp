#include "store/byte_copy.h"

#include <cerrno>

#include "store/file_system.h"

namespace {

constexpr std::size_t bufferBytes = 1 << 20;

}  // namespace

// On one core: writes to one file take its lock in turn, so that copying on
// several gained nothing here and cost each thread a buffer's page faults
// (1,000,000 lines: 83 ms on 15 cores against 73 ms on one).
void copySpans(const std::vector<ByteSpan>& spans, const CopyEnd& source, const CopyEnd& target) {
    std::string buffer(bufferBytes, '\0');
    for (const ByteSpan& span : spans) {
        for (std::int64_t done = 0; done < span.to - span.from;) {
            const std::int64_t left = span.to - span.from - done;
            const std::size_t want = left < static_cast<std::int64_t>(bufferBytes)
                                         ? static_cast<std::size_t>(left)
                                         : bufferBytes;
            const long got = readAt(source.fd, buffer.data(), want, span.from + done);
            if (got < 0) failSystemCall(errno, "read", source.name, source.path);
            if (got == 0) failFileOperation(100, "read", source.name);
            writeBytesAt(target.fd, std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                         span.at + done, target.name, target.path);
            done += got;
        }
    }
}

// The log's two line readers on any bytes: the fast path for lines in the
// writer's own form (readLogLine tries it first) and the careful reader
// alone must agree on every input, entry for entry and bit for bit, and
// end the same way: at the end of the entries, or with the same error at
// the same place. Each input is read as a whole file, and some placed
// across the edge of the reader's buffer, where a line is only partly at
// hand.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/entry_bits.h"
#include "fuzz/fuzz_support.h"
#include "store/careful_log_reader.h"
#include "store/log_file.h"
#include "store/text_file.h"

namespace {

// The file layer reads ahead this many bytes at a time.
constexpr std::size_t readChunk = 256 * 1024;

struct Reading {
    std::vector<LogEntry> entries;
    bool failed = false;
    FuzzRuntimeError failure;
};

Reading readAll(const std::string& name, bool quickly) {
    Reading reading;
    OpenDescriptors before;
    noteOpenDescriptors(before);
    try {
        TextFile file;
        openForReading(file, name);
        LogEntry entry;
        while (quickly ? readLogLine(file, entry) : readLogLineCarefully(file, entry))
            reading.entries.push_back(entry);
        closeFile(file);
    } catch (const FuzzRuntimeError& failure) {
        // A failure ends the program, which would close the file.
        closeDescriptorsOpenedSince(before);
        reading.failed = true;
        reading.failure = failure;
    }
    return reading;
}

void expectAgreement(const std::string& name, const char* where) {
    // The careful reader goes first, so that the fast path meets the rate
    // words it keeps as well as its own.
    Reading careful = readAll(name, false);
    Reading quick = readAll(name, true);
    const std::string context = std::string(" (") + where + ")";
    std::size_t common = quick.entries.size() < careful.entries.size() ? quick.entries.size()
                                                                       : careful.entries.size();
    for (std::size_t i = 0; i < common; ++i) {
        if (const char* field = differingField(quick.entries[i], careful.entries[i]))
            propertyFailed("entry " + std::to_string(i + 1) + ": the readers differ in the " +
                           field + context);
    }
    if (quick.entries.size() != careful.entries.size())
        propertyFailed("the fast path read " + std::to_string(quick.entries.size()) +
                       " entries, the careful reader " + std::to_string(careful.entries.size()) +
                       context);
    if (quick.failed != careful.failed)
        propertyFailed(std::string(quick.failed ? "only the fast path failed"
                                                : "only the careful reader failed") +
                       context);
    if (quick.failed && (quick.failure.errorNumber != careful.failure.errorNumber ||
                         quick.failure.location != careful.failure.location))
        propertyFailed(
            "the readers fail differently: " + std::to_string(quick.failure.errorNumber) + " at " +
            quick.failure.location + " against " + std::to_string(careful.failure.errorNumber) +
            " at " + careful.failure.location + context);
}

// A blank line of the length that makes the input start lead bytes short
// of the buffer's edge: both readers pass over it in one scan.
std::string placedAtBufferEdge(std::string_view input, std::size_t lead) {
    std::string bytes(readChunk - lead - 2, ' ');
    bytes += "\r\n";
    bytes += input;
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzDirectory();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    putFuzzFile("INPUT.DAT", input);
    expectAgreement("INPUT.DAT", "the whole input");

    // Both readers scan the 256 KiB ahead of the edge byte by byte, which
    // instrumented costs some twenty whole inputs: one input in eight (by its
    // length) goes there too. Its first byte says how far before the edge
    // it starts, within the longest line the fast path takes.
    if (size % 8 != 1) return 0;
    std::size_t lead = 1 + data[0] % 192;
    putFuzzFile("EDGE.DAT", placedAtBufferEdge(input, lead));
    expectAgreement("EDGE.DAT", "across the buffer's edge");
    return 0;
}

// readSessionLines on any bytes in MARLEK.ON: it either reads every line or
// ends with error 106, leaving no file open. What it reads is a session start
// and stop can work with (a good name, a start from 1900 on, a boot word),
// written back in the file's own form it reads back the same, and a second
// writing makes the same bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "store/file_faults.h"
#include "store/session_file.h"
#include "store/text_file.h"

namespace {

// 1900-01-01T00:00:00 at the farthest offset east, the earliest start read.
constexpr std::int64_t earliestStart = -2208988800 - 24 * 3600;

std::vector<SessionLine> readBack(const char* name) {
    TextFile file;
    openForReading(file, name);
    return readSessionLines(file);
}

std::string written(const std::vector<SessionLine>& lines, const char* name) {
    TextFile file;
    createForWriting(file, name);
    for (const SessionLine& line : lines) writeSessionLine(file, line);
    closeFile(file);
    return fileBytes(name);
}

bool same(const SessionLine& a, const SessionLine& b) {
    return a.id == b.id && a.start == b.start && a.offset == b.offset && a.boot == b.boot &&
           a.closingMinutes == b.closingMinutes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzDirectory();
    skipDiskFlushes(true);
    putFuzzFile("MARLEK.ON", std::string(reinterpret_cast<const char*>(data), size));

    std::vector<SessionLine> lines;
    OpenDescriptors before;
    if (!readOrRefused(before, [&] { lines = readBack("MARLEK.ON"); })) return 0;
    expectNoneLeftOpen(before);

    for (const SessionLine& line : lines) {
        if (!line.id.empty() && !goodSessionName(line.id)) propertyFailed("a bad name read");
        if (line.boot.empty() || line.boot.find_first_of(" \t\r\n") != std::string::npos)
            propertyFailed("a boot that is no word");
        if (line.start < earliestStart) propertyFailed("a start before 1900");
        if (line.offset <= -24 * 3600 || line.offset >= 24 * 3600 || line.offset % 60 != 0)
            propertyFailed("an offset of a day or more, or not of whole minutes");
        if (line.closingMinutes < -1 || line.closingMinutes > longestSessionMinutes)
            propertyFailed("a stop's minutes out of their range");
    }

    std::string saved;
    std::vector<SessionLine> again;
    try {
        saved = written(lines, "SESSIONS.TMP");
        again = readBack("SESSIONS.TMP");
    } catch (const FuzzRuntimeError& failure) {
        propertyFailed("what was read does not read back: " + failure.location);
    }
    if (again.size() != lines.size()) propertyFailed("another count of sessions read back");
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!same(again[i], lines[i])) propertyFailed("a session read back otherwise");
    if (written(again, "SESSIONS.TMP") != saved)
        propertyFailed("a second writing made other bytes");
    return 0;
}

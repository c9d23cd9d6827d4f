// readJournal on any bytes in a machine's journal: it either reads every
// whole line or ends with error 106, leaving no file open. A last line with
// no line end waits. Each line read is read alike by parseJournalLine alone
// (the quick reader takes nothing the careful one refuses, nor reads it
// otherwise), and written again by the journal's writer it reads back the
// same, a second writing making the same bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "store/journal.h"
#include "store/log_entry.h"

namespace {

std::string written(const JournalLine& line) {
    switch (line.kind) {
        case JournalKind::header: return journalHeader(line.machine, line.generation, line.number);
        case JournalKind::added: return addedLine(line.id, line.entry);
        case JournalKind::removed: return removedLine(line.id, line.entry);
        case JournalKind::applied: return appliedLine(line.machine, line.generation, line.number);
    }
    return {};
}

bool same(const JournalLine& a, const JournalLine& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == JournalKind::added || a.kind == JournalKind::removed)
        return a.id == b.id && a.sequence == b.sequence && sameEntry(a.entry, b.entry) &&
               a.entry.weekdayName == b.entry.weekdayName && a.entry.monthName == b.entry.monthName;
    return a.machine == b.machine && a.generation == b.generation && a.number == b.number;
}

JournalLine parsed(std::string_view text, const char* what) {
    JournalLine line;
    std::string problem;
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") text.remove_suffix(2);
    if (!parseJournalLine(text, line, problem)) propertyFailed(std::string(what) + ": " + problem);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzDirectory();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    putFuzzFile("0BE4C400.JNL", bytes);

    JournalReading reading;
    OpenDescriptors before;
    if (!readOrRefused(before, [&] { readJournal("0BE4C400.JNL", 0, 0, -1, reading); })) return 0;
    expectNoneLeftOpen(before);

    const std::size_t lastFeed = bytes.rfind('\n');
    const std::size_t whole = lastFeed == std::string::npos ? 0 : lastFeed + 1;
    if (reading.end != static_cast<std::int64_t>(whole) || reading.cutShort != (whole < size) ||
        reading.size != static_cast<std::int64_t>(size))
        propertyFailed("the whole lines' end or the line cut short told wrong");
    if (reading.lineCount != static_cast<std::int64_t>(reading.lines.size()))
        propertyFailed("another count of lines than those read");

    for (std::size_t i = 0; i < reading.lines.size(); ++i) {
        const JournalLine& line = reading.lines[i];
        if ((line.kind == JournalKind::header) != (i == 0))
            propertyFailed("a header read other than as the first line");
        const std::size_t start = static_cast<std::size_t>(line.start);
        const std::size_t end = i + 1 < reading.lines.size()
                                    ? static_cast<std::size_t>(reading.lines[i + 1].start)
                                    : whole;
        if (start >= end || end > whole || bytes[end - 1] != '\n')
            propertyFailed("a line's start outside its journal's lines");
        std::string_view text(bytes.data() + start, end - start - 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (!same(parsed(text, "the careful reader refuses a line read"), line))
            propertyFailed("the careful reader reads a line otherwise");

        const std::string saved = written(line);
        const JournalLine again = parsed(saved, "a line written does not read back");
        if (!same(again, line)) propertyFailed("a line read back otherwise");
        if (written(again) != saved) propertyFailed("a second writing made other bytes");
    }
    return 0;
}

// The whole-log readers' fast paths against the careful reader on any bytes:
// the quick reader from masks of a line's bytes (with its rates taken from
// the line before) under the parts' readers, undated and dated, and check's
// pass over the lines of other months. A plain reference splits the bytes
// into lines as the readers do and hands each line to readCarefully (and its
// date to entryDateTold); every reading must give the same entries bit for
// bit, as many, and stop at the same first bad line with the same fault,
// however the log is cut into parts, and the readers' memo of cents must
// price every entry as entryCentsInRange does. The first byte picks the
// months that check wants.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/entry_bits.h"
#include "fuzz/fuzz_support.h"
#include "store/calendar.h"
#include "store/charges.h"
#include "store/entry_date.h"
#include "store/log_file.h"
#include "store/log_scan.h"
#include "store/parallel.h"

namespace {

enum class Mode { entries, dated, otherMonthsPassed };

struct Reading {
    std::vector<LogEntry> entries;
    bool failed = false;
    std::int64_t line = 0;  // the bad line's number
    LogLineFault fault;
};

bool blankText(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// Whether check passes over the line (its bytes before its line end at
// text, the line end next): one of the writer's form that names another
// month than the wanted ones, within a line's length.
bool passable(std::string_view bytes, std::size_t start, std::size_t length,
              const WantedMonths& wanted) {
    if (length < 6 || length > 159) return false;
    for (std::size_t i = start; i < start + length; ++i)
        if (static_cast<unsigned char>(bytes[i]) < ' ') return false;
    const std::size_t end = start + length;
    const bool lineFeed = end < bytes.size() && bytes[end] == '\n';
    const bool crLf = end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n';
    if (!lineFeed && !crLf) return false;
    const int month = monthNumber(bytes.substr(start + 3, 3));
    return month != 0 && (wanted.months >> month & 1u) == 0;
}

// The reference: lines end at a CR, a LF or a CR LF; a Ctrl-Z ends the log
// where it stands; a blank line is no entry.
Reading readPlainly(std::string_view bytes, Mode mode, const WantedMonths& wanted) {
    Reading reading;
    RateWords words;
    LogEntry entry;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t length = 0;
        while (at + length < bytes.size() && bytes[at + length] != '\r' &&
               bytes[at + length] != '\n' && bytes[at + length] != 26)
            ++length;
        const std::size_t end = at + length;
        std::size_t next = end;
        const bool cut = next < bytes.size() && bytes[next] == 26;
        if (next < bytes.size() && bytes[next] == '\r') ++next;
        if (next < bytes.size() && bytes[next] == '\n' && (next == end || bytes[end] == '\r'))
            ++next;
        ++reading.line;
        const std::string_view text = bytes.substr(at, length);
        const bool passed = mode == Mode::otherMonthsPassed && passable(bytes, at, length, wanted);
        if (!passed && !blankText(text)) {
            int month = 0;
            if (!readCarefully(text, entry, words, reading.fault) ||
                (mode != Mode::entries && !entryDateTold(entry, month, reading.fault))) {
                reading.failed = true;
                return reading;
            }
            reading.entries.push_back(entry);
        }
        if (cut) break;
        at = next;
    }
    return reading;
}

Reading readInParts(const std::string& name, std::int64_t partBytes, Mode mode,
                    const WantedMonths& wanted) {
    // One thread, which takes the parts one after another and hands its
    // block from part to part: threads are fuzz_log_parts' to try.
    LogView view;
    openLogView(view, name, 1, partBytes);
    std::vector<std::vector<LogEntry>> found(view.parts.size());
    forEachPart(view.parts.size(), view.threads, [&](std::size_t index) {
        LogPart& part = view.parts[index];
        LogEntry entry;
        int month = 0;
        CentsMemo memo;
        for (;;) {
            if (mode == Mode::otherMonthsPassed) passLinesOfOtherMonths(part, wanted);
            const bool read = mode == Mode::entries ? readPartEntry(part, entry)
                                                    : readDatedPartEntryHere(part, entry, month);
            if (!read) break;
            found[index].push_back(entry);
            // The readers' memo of cents prices as entryCentsInRange does.
            std::int32_t cents = 0, recalled = 0;
            const bool inRange = entryCentsInRange(entry, cents);
            if (memoCentsInRange(memo, entry, recalled) != inRange ||
                (inRange && recalled != cents))
                propertyFailed("the memo of cents prices an entry otherwise");
        }
    });
    Reading reading;
    const std::size_t failed = firstFailedPart(view);
    for (std::size_t i = 0; i < view.parts.size(); ++i) {
        if (i > failed) break;
        reading.entries.insert(reading.entries.end(), found[i].begin(), found[i].end());
        if (view.parts[i].endsLog) break;
    }
    if (failed < view.parts.size()) {
        const LogPart& part = view.parts[failed];
        if (part.readError != 0 || part.failedError != 106)
            propertyFailed("a part failed otherwise than at a bad line");
        reading.failed = true;
        reading.line = stoppedAtLine(view, failed);
        reading.fault = part.fault;
    }
    closeLogView(view);
    return reading;
}

std::string faultName(const LogLineFault& fault) {
    return std::string(fault.field ? fault.field : "?") + ": " +
           (fault.problem ? fault.problem : "?");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    enterFuzzDirectory();
    // One or two months, as a billing month touches, or any set of them.
    WantedMonths wanted;
    const unsigned pick = data[0];
    if (pick < 12)
        wanted.months = 1u << (pick + 1);
    else if (pick < 24)
        wanted.months = 1u << (pick - 11) | 1u << (pick == 23 ? 1 : pick - 10);
    else
        wanted.months = (pick * 0x9E3779B9u) & 0x1FFEu;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    putFuzzFile("INPUT.DAT", bytes);
    for (Mode mode : {Mode::entries, Mode::dated, Mode::otherMonthsPassed}) {
        const Reading plain = readPlainly(bytes, mode, wanted);
        // From one byte a part, where every line is cut across parts, up to
        // the default size, where a small log is one part.
        for (std::int64_t partBytes :
             {std::int64_t{1}, std::int64_t{7}, std::int64_t{64}, std::int64_t{0}}) {
            const Reading parts = readInParts("INPUT.DAT", partBytes, mode, wanted);
            const std::string context = " (mode " + std::to_string(static_cast<int>(mode)) +
                                        ", parts of " + std::to_string(partBytes) + " bytes)";
            if (parts.failed != plain.failed)
                propertyFailed(std::string(parts.failed ? "only the parts failed"
                                                        : "only the careful reader failed") +
                               context);
            if (parts.failed && parts.line != plain.line)
                propertyFailed("the parts fail at line " + std::to_string(parts.line) +
                               ", the careful reader at " + std::to_string(plain.line) + context);
            if (parts.failed && faultName(parts.fault) != faultName(plain.fault))
                propertyFailed("the parts find " + faultName(parts.fault) +
                               ", the careful reader " + faultName(plain.fault) + context);
            if (parts.entries.size() != plain.entries.size())
                propertyFailed("the parts give " + std::to_string(parts.entries.size()) +
                               " entries, the careful reader " +
                               std::to_string(plain.entries.size()) + context);
            for (std::size_t i = 0; i < parts.entries.size(); ++i)
                if (const char* field = differingField(parts.entries[i], plain.entries[i]))
                    propertyFailed("entry " + std::to_string(i + 1) + " differs in the " + field +
                                   context);
        }
    }
    return 0;
}

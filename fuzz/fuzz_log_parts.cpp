// The log read over several threads in parts of whole lines against the
// reader from the front, on any bytes: the same entries, bit for bit, up to
// the end of the log (or its Ctrl-Z), and the same error at the same place
// when a line is bad, however small the parts are cut. And the check of a
// line's writer's form from the rate words the parts' reader kept agrees
// with formatting the entry again, for the entry read from the line and for
// others set against it.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/entry_bits.h"
#include "fuzz/fuzz_support.h"
#include "store/log_file.h"
#include "store/log_scan.h"
#include "store/text_file.h"
#include "testing/log_parts.h"

namespace {

struct Reading {
    std::vector<LogEntry> entries;
    bool failed = false;
    FuzzRuntimeError failure;
};

Reading readFromTheFront(const std::string& name) {
    Reading reading;
    OpenDescriptors before;
    noteOpenDescriptors(before);
    try {
        TextFile file;
        openForReading(file, name);
        LogEntry entry;
        while (readLogLine(file, entry)) reading.entries.push_back(entry);
        closeFile(file);
    } catch (const FuzzRuntimeError& failure) {
        closeDescriptorsOpenedSince(before);
        reading.failed = true;
        reading.failure = failure;
    }
    return reading;
}

// The entries of the parts that count, in log order; a bad line comes back
// as the failure partsInLog ends the program with.
Reading readInParts(const std::string& name, std::int64_t partBytes) {
    Reading reading;
    OpenDescriptors before;
    noteOpenDescriptors(before);
    LogView view;
    try {
        openLogView(view, name, 3, partBytes);
        const std::vector<std::vector<LogEntry>> found = entriesOfParts(view);
        const std::size_t counted = partsInLog(view);
        for (std::size_t i = 0; i < counted; ++i)
            reading.entries.insert(reading.entries.end(), found[i].begin(), found[i].end());
        closeLogView(view);
    } catch (const FuzzRuntimeError& failure) {
        closeDescriptorsOpenedSince(before);
        reading.failed = true;
        reading.failure = failure;
    }
    return reading;
}

// Both checks of the writer's form on line, for entry.
void compareChecks(std::string_view line, const LogEntry& entry, const RateWords& words,
                   const char* which) {
    if (inWritersForm(line, entry, words) != inWritersForm(line, entry))
        propertyFailed(std::string("the checks of the writer's form differ for ") + which + ": " +
                       std::string(line));
}

// Each line of the log as the parts' reader reads it, checked against its
// own entry, the entry before, and its entry with each field moved a little.
void checkWritersForm(const std::string& name, std::int64_t partBytes) {
    OpenDescriptors before;
    noteOpenDescriptors(before);
    LogView view;
    try {
        openLogView(view, name, 1, partBytes);
        for (LogPart& part : view.parts) {
            LogEntry entry;
            LogEntry previous;
            bool hasPrevious = false;
            while (readPartEntry(part, entry)) {
                compareChecks(part.entryLine, entry, part.words, "its entry");
                if (hasPrevious) compareChecks(part.entryLine, previous, part.words, "the last");
                for (int field = 0; field < 10; ++field) {
                    LogEntry moved = entry;
                    switch (field) {
                        case 0: moved.hour ^= 1; break;
                        case 1: moved.minute = static_cast<std::uint16_t>(moved.minute * 10); break;
                        case 2: moved.day = 0; break;
                        case 3: moved.year = 65535; break;
                        case 4: ++moved.hoursOnLine; break;
                        case 5:
                            moved.minutesOnLine =
                                static_cast<std::uint16_t>(moved.minutesOnLine / 10);
                            break;
                        case 6: moved.hourlyRate = -moved.hourlyRate; break;
                        case 7:
                            moved.surchargeRate = std::nextafter(moved.surchargeRate, 1e300);
                            break;
                        case 8: std::swap(moved.hourlyRate, moved.surchargeRate); break;
                        default: moved.monthName += 'x'; break;
                    }
                    compareChecks(part.entryLine, moved, part.words, "a moved entry");
                }
                previous = entry;
                hasPrevious = true;
            }
            if (partStopped(part)) break;
        }
        closeLogView(view);
    } catch (const FuzzRuntimeError&) {
        closeDescriptorsOpenedSince(before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzDirectory();
    putFuzzFile("INPUT.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
    const Reading front = readFromTheFront("INPUT.DAT");
    checkWritersForm("INPUT.DAT", 0);
    checkWritersForm("INPUT.DAT", 7);
    // From one byte a part, where every line is cut across parts, up to the
    // default size, where a small log is one part.
    for (std::int64_t partBytes :
         {std::int64_t{1}, std::int64_t{7}, std::int64_t{64}, std::int64_t{0}}) {
        const Reading parts = readInParts("INPUT.DAT", partBytes);
        const std::string context = " (parts of " + std::to_string(partBytes) + " bytes)";
        if (parts.failed != front.failed)
            propertyFailed(std::string(parts.failed ? "only the parts failed"
                                                    : "only the reader from the front failed") +
                           context);
        if (parts.failed && (parts.failure.errorNumber != front.failure.errorNumber ||
                             parts.failure.location != front.failure.location))
            propertyFailed("the parts fail with " + std::to_string(parts.failure.errorNumber) +
                           " at " + parts.failure.location + ", the reader from the front with " +
                           std::to_string(front.failure.errorNumber) + " at " +
                           front.failure.location + context);
        if (parts.failed) continue;
        if (parts.entries.size() != front.entries.size())
            propertyFailed("the parts give " + std::to_string(parts.entries.size()) +
                           " entries, the reader from the front " +
                           std::to_string(front.entries.size()) + context);
        for (std::size_t i = 0; i < parts.entries.size(); ++i)
            if (const char* field = differingField(parts.entries[i], front.entries[i]))
                propertyFailed("entry " + std::to_string(i + 1) + " differs in the " + field +
                               context);
    }
    return 0;
}

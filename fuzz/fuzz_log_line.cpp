// The log line reader on any bytes: it either reads entries or ends with
// error 106, and whatever it accepts the one line writer writes back in a
// form that the reader reads again to the same values, and that a second
// round leaves byte for byte as it is. Every reader prices each entry, so
// the charge of every accepted entry must be computable too.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "store/charges.h"
#include "store/log_file.h"
#include "store/number_forms.h"
#include "store/text_file.h"

namespace {

// Reads every entry of name; a failure comes back as FuzzRuntimeError.
std::vector<LogEntry> readEntries(const std::string& name) {
    std::vector<LogEntry> entries;
    TextFile file;
    openForReading(file, name);
    LogEntry entry;
    while (readLogLine(file, entry)) entries.push_back(entry);
    closeFile(file);
    return entries;
}

std::string writeEntries(const std::string& name, const std::vector<LogEntry>& entries) {
    TextFile file;
    createForWriting(file, name);
    for (const LogEntry& entry : entries) writeLogLine(file, entry);
    closeFile(file);
    return fileBytes(name);
}

bool closeReals(Real a, Real b) {
    return std::fabs(a - b) <= 1e-10 * std::fmax(std::fabs(a), std::fabs(b));
}

bool nearlySameEntry(const LogEntry& a, const LogEntry& b) {
    return a.weekdayName == b.weekdayName && a.monthName == b.monthName && a.hour == b.hour &&
           a.minute == b.minute && a.day == b.day && a.year == b.year &&
           a.hoursOnLine == b.hoursOnLine && a.minutesOnLine == b.minutesOnLine &&
           closeReals(a.hourlyRate, b.hourlyRate) && closeReals(a.surchargeRate, b.surchargeRate);
}

std::size_t countLines(const std::string& bytes) {
    std::size_t lines = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++lines;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzDirectory();
    std::string input(reinterpret_cast<const char*>(data), size);
    putFuzzFile("INPUT.DAT", input);

    std::vector<LogEntry> entries;
    OpenDescriptors before;
    if (!readOrRefused(before, [&] { entries = readEntries("INPUT.DAT"); })) return 0;
    if (entries.size() > countLines(input)) propertyFailed("more entries than lines");

    for (const LogEntry& entry : entries) {
        if (entry.weekdayName.size() != 3 || entry.monthName.size() != 3)
            propertyFailed("an accepted entry has a name that is not three characters");
        // The month total and the browser round every charge to cents; a
        // charge too large to count in cents ends with error 207.
        try {
            Real cents = roundToCents(entryCharge(entry));
            if (!std::isfinite(cents)) propertyFailed("an accepted entry has no finite charge");
        } catch (const FuzzRuntimeError& failure) {
            if (failure.errorNumber != 207)
                propertyFailed("pricing ended with an error other than 207");
        }
    }

    std::string written = writeEntries("OUTPUT.DAT", entries);
    if (countLines(written) != entries.size() + 1)
        propertyFailed("the writer wrote extra line ends");

    std::vector<LogEntry> again;
    try {
        again = readEntries("OUTPUT.DAT");
    } catch (const FuzzRuntimeError& failure) {
        propertyFailed("the reader refuses a line the writer wrote: " + failure.location);
    }
    if (again.size() != entries.size())
        propertyFailed("a round trip changed the number of entries");
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!nearlySameEntry(entries[i], again[i])) propertyFailed("a round trip changed an entry");
    if (writeEntries("OUTPUT.DAT", again) != written)
        propertyFailed("a second round trip changed the bytes");
    return 0;
}

#include "store/log_entries.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "console/program_end.h"
#include "store/parallel.h"

namespace {

// dated: a line whose date cannot be told is damaged too.
void readEntries(LogView& view, std::vector<LogEntry>& entries, bool dated) {
    std::vector<std::vector<LogEntry>> parts(view.parts.size());
    forEachPart(parts.size(), view.threads, [&](std::size_t index) {
        LogPart& part = view.parts[index];
        LogEntry entry;
        int month = 0;
        while (dated ? readDatedPartEntry(part, entry, month) : readPartEntry(part, entry))
            parts[index].push_back(entry);
    });
    const std::size_t counted = partsReadWhole(view);
    entries.clear();
    for (std::size_t i = 0; i < counted; ++i)
        entries.insert(entries.end(), std::make_move_iterator(parts[i].begin()),
                       std::make_move_iterator(parts[i].end()));
}

}  // namespace

std::size_t partsReadWhole(const LogView& view) {
    // The first damaged line, in log order, is the one named.
    const std::size_t failed = firstFailedPart(view);
    if (failed < view.parts.size() && view.parts[failed].failedError == 106) {
        const LogLineFault& fault = view.parts[failed].fault;
        endAtDamagedLine(view.name, stoppedAtLine(view, failed), faultText(fault), fault.field);
    }
    return partsInLog(view);
}

void readLogEntries(LogView& view, std::vector<LogEntry>& entries) {
    readEntries(view, entries, false);
}

void readDatedLogEntries(LogView& view, std::vector<LogEntry>& entries) {
    readEntries(view, entries, true);
}

const char* faultText(const LogLineFault& fault) {
    static constexpr std::pair<std::string_view, const char*> words[] = {
        {"missing", "nothing in the"},
        {"out of range", "a number out of range in the"},
        {"not a month name", "not a month name in the"},
        {"not a day of its month", "not a day of its month in the"},
        {"not an hour of the day", "not an hour of the day in the"},
        {"not a minute of the hour", "not a minute of the hour in the"},
    };
    for (const auto& [problem, text] : words)
        if (problem == fault.problem) return text;
    return "not a number in the";
}

void endAtDamagedLine(std::string_view name, std::int64_t line, std::string_view what,
                      std::string_view field) {
    std::fprintf(stderr, "marlek: %.*s line %lld: %.*s %.*s field\n", static_cast<int>(name.size()),
                 name.data(), static_cast<long long>(line), static_cast<int>(what.size()),
                 what.data(), static_cast<int>(field.size()), field.data());
    endProgram(106);
}

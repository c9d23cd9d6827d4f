#include "store/log_entries.h"

#include <cstdio>
#include <string_view>

#include "console/program_end.h"
#include "store/parallel.h"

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
    std::vector<std::vector<LogEntry>> parts(view.parts.size());
    forEachPart(parts.size(), view.threads, [&](std::size_t index) {
        LogEntry entry;
        while (readPartEntry(view.parts[index], entry)) parts[index].push_back(entry);
    });
    const std::size_t counted = partsReadWhole(view);
    entries.clear();
    for (std::size_t i = 0; i < counted; ++i)
        entries.insert(entries.end(), std::make_move_iterator(parts[i].begin()),
                       std::make_move_iterator(parts[i].end()));
}

const char* faultText(const LogLineFault& fault) {
    std::string_view problem = fault.problem;
    if (problem == "missing") return "nothing in the";
    if (problem == "out of range") return "a number out of range in the";
    return "not a number in the";
}

void endAtDamagedLine(std::string_view name, std::int64_t line, std::string_view what,
                      std::string_view field) {
    std::fprintf(stderr, "marlek: %.*s line %lld: %.*s %.*s field\n", static_cast<int>(name.size()),
                 name.data(), static_cast<long long>(line), static_cast<int>(what.size()),
                 what.data(), static_cast<int>(field.size()), field.data());
    endProgram(106);
}

#include "store/log_entries.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "console/program_end.h"
#include "store/parallel.h"
#include "store/table_load.h"

namespace {

bool readEntry(LogPart& part, LogEntry& entry, bool dated) {
    int month = 0;
    return dated ? readDatedPartEntry(part, entry, month) : readPartEntry(part, entry);
}

// The parts read into tables of their own and put together, where the
// parts could not be read twice alike.
void gatherEntries(LogView& view, std::vector<LogEntry>& entries, bool dated) {
    rewindLogView(view);
    std::vector<std::vector<LogEntry>> parts(view.parts.size());
    forEachPart(parts.size(), view.threads, [&](std::size_t index) {
        LogPart& part = view.parts[index];
        LogEntry entry;
        while (readEntry(part, entry, dated)) parts[index].push_back(entry);
    });
    const std::size_t counted = partsReadWhole(view);
    entries.clear();
    for (std::size_t i = 0; i < counted; ++i)
        entries.insert(entries.end(), std::make_move_iterator(parts[i].begin()),
                       std::make_move_iterator(parts[i].end()));
}

// dated: a line whose date cannot be told is damaged too. The entries of
// each part are counted first, then each part is read straight into its
// place: a table of a million entries is written once, not gathered.
void readEntries(LogView& view, std::vector<LogEntry>& entries, bool dated) {
    countEveryPart(view, [dated](LogPart& part) {
        LogEntry entry;
        while (readEntry(part, entry, dated)) {
        }
    });
    const std::size_t counted = partsReadWhole(view);
    std::vector<std::int64_t> counts(counted);
    for (std::size_t i = 0; i < counted; ++i) counts[i] = view.parts[i].entries;
    const std::vector<std::size_t> first = firstSlots(counts);
    entries.clear();
    entries.reserve(first.back());
    touchPagesOverCores(entries.data(), first.back() * sizeof(LogEntry));
    entries.resize(first.back());
    const bool fits = fillEveryPart(
        view, first, [&](LogPart& part, std::size_t, std::size_t from, std::size_t to) {
            std::size_t at = from;
            while (at < to && readEntry(part, entries[at], dated)) ++at;
            return at == to;
        });
    // A read that fails the second time ends the program as the first would.
    partsReadWhole(view);
    if (!fits) gatherEntries(view, entries, dated);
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

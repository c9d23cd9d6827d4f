#include "store/log_entries.h"

#include <cstdio>
#include <string_view>
#include <system_error>
#include <thread>

#include "console/program_end.h"

namespace {

// What one part of the log gave.
struct PartEntries {
    std::vector<LogEntry> entries;
    std::vector<EntryLine> lines;
};

struct EntriesReading {
    LogView* view = nullptr;
    std::vector<PartEntries>* parts = nullptr;
    PartQueue queue;
    bool lines = false;
};

void readPart(LogPart& part, PartEntries& into, bool lines) {
    LogEntry entry;
    while (readPartEntry(part, entry)) {
        if (lines)
            into.lines.push_back({part.entryStart,
                                  static_cast<std::uint32_t>(part.entryLine.size()),
                                  inWritersForm(part.entryLine, entry)});
        into.entries.push_back(entry);
    }
}

void readParts(EntriesReading& reading) {
    for (std::size_t index; takePart(reading.queue, index);)
        readPart(reading.view->parts[index], (*reading.parts)[index], reading.lines);
}

// Entries [from, to) of the whole log, moved from the parts that hold them.
struct Gathering {
    std::vector<PartEntries>* parts = nullptr;
    const std::vector<std::size_t>* firsts = nullptr;  // each part's first entry in the log
    LogEntries* log = nullptr;
    PartQueue queue;
};

void gatherParts(Gathering& gathering) {
    for (std::size_t index; takePart(gathering.queue, index);) {
        PartEntries& part = (*gathering.parts)[index];
        std::size_t at = (*gathering.firsts)[index];
        for (std::size_t i = 0; i < part.entries.size(); ++i) {
            gathering.log->entries[at + i] = std::move(part.entries[i]);
            if (!part.lines.empty()) gathering.log->lines[at + i] = part.lines[i];
        }
        part = PartEntries{};
    }
}

template <typename Record, void (*work)(Record&)>
void onEveryCore(const LogView& view, std::size_t parts, Record& record) {
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = helperThreads(view, parts); i > 0; --i)
            threads.emplace_back(work, std::ref(record));
    } catch (const std::system_error&) {
        // Fewer threads under a limit on the user's processes.
    }
    work(record);
    joinThreads(threads);
}

}  // namespace

void readLogEntries(LogView& view, LogEntries& log, bool lines) {
    std::vector<PartEntries> parts(view.parts.size());
    EntriesReading reading;
    reading.view = &view;
    reading.parts = &parts;
    reading.queue.count = parts.size();
    reading.lines = lines;
    onEveryCore<EntriesReading, readParts>(view, parts.size(), reading);

    // The first damaged line, in log order, is the one named.
    const std::size_t failed = firstFailedPart(view);
    if (failed < view.parts.size() && view.parts[failed].failedError == 106) {
        const LogLineFault& fault = view.parts[failed].fault;
        endAtDamagedLine(view.name, stoppedAtLine(view, failed), faultText(fault), fault.field);
    }
    const std::size_t counted = partsInLog(view);

    std::vector<std::size_t> firsts(counted);
    std::size_t total = 0;
    for (std::size_t i = 0; i < counted; ++i) {
        firsts[i] = total;
        total += parts[i].entries.size();
    }
    log.entries.clear();
    log.lines.clear();
    log.entries.resize(total);
    if (lines) log.lines.resize(total);
    Gathering gathering;
    gathering.parts = &parts;
    gathering.firsts = &firsts;
    gathering.log = &log;
    gathering.queue.count = counted;
    onEveryCore<Gathering, gatherParts>(view, counted, gathering);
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

#include "cli/log_export.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/entry_reader.h"

namespace {

// An export over several cores: the parts of the log are turned into text
// by threads of their own and written out by the caller in log order as they
// come, a few parts ahead at most, so that the text waiting stays small.
struct ExportRun {
    LogView view;
    std::vector<PartProblem> problems;
    ExportSettings settings;
    DateRange range;
    PartQueue queue;
    std::size_t ahead = 1;
    std::vector<TextOutput> texts;  // part i in slot i % ahead
    std::vector<long> counts;
    std::vector<char> made;
    std::mutex turn;
    // Each waits on its own: the writer for the next part, a maker for its
    // slot to be written out. One shared wait would wake every maker at
    // every part, to find mostly nothing to do.
    std::condition_variable madeNext;
    std::unique_ptr<std::condition_variable[]> slotFree;
    std::size_t next = 0;  // the part to write next
    bool stop = false;
};

std::size_t partTextRoom(const LogPart& part) {
    return static_cast<std::size_t>(part.to - part.from) + (64 << 10);
}

// The entries of part index as text; how many there were. Each entry is put
// as if others came before it; the very first then loses the comma that
// parts JSON objects.
long putPartEntries(ExportRun& run, const ExportSettings& settings, const DateRange& range,
                    std::size_t index, TextOutput& text) {
    text.fd = -1;
    // Room for about as many bytes as the part holds, taken once for the
    // slot: the output's own first room (1 MiB, written through) would cost
    // a page fault for every 4 KiB of it in every slot.
    const std::size_t want = partTextRoom(run.view.parts[index]);
    if (text.buffer.size() < want) text.buffer.resize(want);
    LogEntry entry;
    int month = 0;
    std::int32_t cents = 0;
    long count = 0;
    while (nextPartEntry(run.view, run.problems, index, range, entry, month, cents)) {
        putExportEntry(text, settings, entry, month, cents, false);
        ++count;
    }
    return count;
}

void makeExportParts(ExportRun& run) {
    // The thread's own copies: the writing thread's records, next to these,
    // change all the time.
    const ExportSettings settings = run.settings;
    const DateRange range = run.range;
    for (std::size_t index; takePart(run.queue, index);) {
        TextOutput text;
        {
            std::unique_lock<std::mutex> lock(run.turn);
            run.slotFree[index % run.ahead].wait(
                lock, [&] { return run.stop || index < run.next + run.ahead; });
            if (run.stop) return;
            std::swap(text, run.texts[index % run.ahead]);
        }
        long count = putPartEntries(run, settings, range, index, text);
        bool wanted;
        {
            std::lock_guard<std::mutex> lock(run.turn);
            std::swap(text, run.texts[index % run.ahead]);
            run.counts[index] = count;
            run.made[index] = 1;
            wanted = index == run.next;
        }
        if (wanted) run.madeNext.notify_one();
    }
}

// Writes out the text of part i; true when the part ends the export (a
// damaged line, after what came before it, or the log's end).
bool writePartText(ExportRun& run, TextOutput& out, std::size_t i, TextOutput& text,
                   long& entries) {
    if (entries == 0 && run.counts[i] > 0 && run.settings.format == ExportFormat::json) {
        text.buffer.erase(0, 1);
        --text.used;
    }
    flushOutput(out);
    if (out.fd < 0) {
        putText(out, written(text));
    } else {
        text.fd = out.fd;
        flushOutput(text);
    }
    text.used = 0;
    entries += run.counts[i];
    return partStopped(run.view.parts[i]) || run.view.parts[i].endsLog;
}

// The parts in log order as the makers finish them; the part that ended the
// export, or parts.size().
std::size_t writeMadeParts(ExportRun& run, TextOutput& out, long& entries) {
    const std::size_t parts = run.view.parts.size();
    for (;;) {
        TextOutput text;
        {
            std::unique_lock<std::mutex> lock(run.turn);
            run.madeNext.wait(lock, [&] { return run.next == parts || run.made[run.next]; });
            if (run.next == parts) return parts;
            std::swap(text, run.texts[run.next % run.ahead]);
        }
        const std::size_t i = run.next;
        const bool last = writePartText(run, out, i, text, entries);
        {
            std::lock_guard<std::mutex> lock(run.turn);
            std::swap(text, run.texts[i % run.ahead]);
            ++run.next;
            run.stop = last;
        }
        if (last) {
            for (std::size_t slot = 0; slot < run.ahead; ++slot) run.slotFree[slot].notify_all();
            return i;
        }
        run.slotFree[i % run.ahead].notify_all();
    }
}

// Without a thread to make them (a limit on the user's processes), the
// parts are made and written one after the other.
std::size_t writePartsInTurn(ExportRun& run, TextOutput& out, long& entries) {
    const std::size_t parts = run.view.parts.size();
    TextOutput text;
    for (std::size_t i = 0; i < parts; ++i) {
        run.counts[i] = putPartEntries(run, run.settings, run.range, i, text);
        if (writePartText(run, out, i, text, entries)) return i;
    }
    return parts;
}

}  // namespace

Parsed parseExport(Arguments& args, ExportOptions& options) {
    static const option longOptions[] = {{"format", required_argument, nullptr, 'F'},
                                         {"from", required_argument, nullptr, 'f'},
                                         {"to", required_argument, nullptr, 't'},
                                         {"account", required_argument, nullptr, 'a'},
                                         {"against", required_argument, nullptr, 'g'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    bool accountGiven = false, againstGiven = false;
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        if (takeRangeOption(args, code, options.range)) continue;
        const std::string_view value = optarg;
        if (code == 'F') {
            if (value == "csv")
                options.format = ExportFormat::csv;
            else if (value == "json")
                options.format = ExportFormat::json;
            else if (value == "journal")
                options.format = ExportFormat::journal;
            else if (value == "timeclock")
                options.format = ExportFormat::timeclock;
            else
                usageProblem(args, "--format: not a format: " + quoted(value) +
                                       " (csv, json, journal or timeclock)");
        } else if (code == 'a' || code == 'g') {
            const std::string_view name = code == 'a' ? "--account" : "--against";
            if (!goodAccountName(value))
                usageProblem(args, std::string(name) + ": not an account name: " + quoted(value));
            (code == 'a' ? options.account : options.against) = value;
            (code == 'a' ? accountGiven : againstGiven) = true;
        }
    }
    if (const std::vector<std::string_view> operands = operandsOf(args); !operands.empty())
        usageProblem(args, "unexpected argument " + quoted(operands[0]));
    checkRange(args, options.range);
    if (options.format == ExportFormat::none) usageProblem(args, "needs --format");
    if (accountGiven && options.format != ExportFormat::journal &&
        options.format != ExportFormat::timeclock)
        usageProblem(args, "--account is for the journal and timeclock formats");
    if (againstGiven && options.format != ExportFormat::journal)
        usageProblem(args, "--against is for the journal format");
    return parseOutcome(args);
}

int runExport(const ExportOptions& line) {
    ExportRun run;
    run.settings = exportSettingsOf(line.format, line.account, line.against);
    run.range = line.range;
    TextOutput out;
    putExportStart(out, run.settings);
    long entries = 0;
    if (openLogParts(run.view, run.problems)) {
        const std::size_t parts = run.view.parts.size();
        run.queue.count = parts;
        // A slot for each maker and two more, so that the writer has the
        // next part or two at hand while the makers go on.
        run.ahead = static_cast<std::size_t>(run.view.threads) + 2;
        run.texts.resize(run.ahead);
        run.slotFree = std::make_unique<std::condition_variable[]>(run.ahead);
        // Every slot's room taken here, before the makers start: an
        // allocation of this size maps memory, and a thread mapping memory
        // holds up every other thread's page faults.
        std::size_t most = 0;
        for (const LogPart& part : run.view.parts) most = std::max(most, partTextRoom(part));
        for (TextOutput& text : run.texts) text.buffer.reserve(most);
        run.counts.assign(parts, 0);
        run.made.assign(parts, 0);
        std::size_t ended = parts;
        runBesideHelpers(
            helperThreads(run.view, parts) + 1, [&](std::size_t) { makeExportParts(run); },
            [&](std::size_t makers) {
                ended = makers == 0 ? writePartsInTurn(run, out, entries)
                                    : writeMadeParts(run, out, entries);
            });
        if (ended < parts && partStopped(run.view.parts[ended])) {
            flushOutput(out);
            endAtProblem(run.view, run.problems, ended);
        }
        closeLogView(run.view);
    }
    putExportEnd(out, run.settings, entries);
    flushOutput(out);
    return 0;
}

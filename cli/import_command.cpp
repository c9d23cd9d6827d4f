#include "cli/import_command.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/entry_reader.h"
#include "cli/entry_rows.h"
#include "cli/text_output.h"
#include "console/program_end.h"
#include "store/calendar.h"
#include "store/charges.h"
#include "store/file_names.h"
#include "store/file_system.h"
#include "store/log_file.h"
#include "store/log_update.h"
#include "store/parallel.h"
#include "store/run_sort.h"

namespace {

// The whole of FILE, or of standard input for "-", with room after it for
// the JSON reader's padding, so that it needs no copy.
std::string readInput(const std::string& file) {
    std::string bytes;
    const bool standardInput = file == "-";
    bool stream = true;
    std::int64_t size = 0;
    const int fd = standardInput ? 0 : openToReadThrough(file, "openForReading", stream, size);
    const std::string_view name = standardInput ? std::string_view("-") : file;
    // A file is read whole at once (one byte more shows its end); a pipe a
    // piece at a time, each room as large as what came before it.
    const std::size_t padding = importPadding();
    bytes.resize(padding + (stream ? std::size_t{1} << 16 : static_cast<std::size_t>(size) + 1));
    std::size_t used = 0;
    for (;;) {
        if (used + padding == bytes.size()) bytes.resize(2 * used + padding);
        const std::size_t got =
            readBytes(fd, bytes.data() + used, bytes.size() - padding - used, name, file);
        if (got == 0) break;
        used += got;
    }
    if (!standardInput) closeDescriptor(fd, name, file);
    bytes.resize(used);
    return bytes;
}

// How the messages name the input.
std::string inputName(const std::string& file) { return file == "-" ? "standard input" : file; }

std::string placeText(const std::string& name, const ImportFormat& format, long at) {
    if (at == 0) return name;
    return name + ' ' + std::string(format.place) + ' ' + std::to_string(at);
}

[[noreturn]] void endAtImportProblem(const std::string& name, const ImportFormat& format,
                                     const ImportProblem& problem) {
    std::fprintf(stderr, "marlek: %s: %s\n", placeText(name, format, problem.at).c_str(),
                 problem.what.c_str());
    endProgram(106);
}

// What makes two entries the same for an import: the stamp (date, weekday,
// time of day) and the time on line as minutes, so that 1:75 is 2:15. The
// rates play no part: an interval priced anew is the one already there.
// The merges' and the delete's sameEntry (store/log_entry.h) weighs the
// rates too, since the entries there are held as they were recorded.
struct ImportIdentity {
    std::uint64_t stamp = 0;
    std::uint64_t rest = 0;
    auto operator<=>(const ImportIdentity&) const = default;
};

// The fields in the order of time, so that the keys of a file in date order
// come sorted.
ImportIdentity importIdentityOf(const LogEntry& entry) {
    ImportIdentity key;
    key.stamp = static_cast<std::uint64_t>(entry.year) << 48 |
                static_cast<std::uint64_t>(monthNumber(entry.monthName)) << 44 |
                static_cast<std::uint64_t>(entry.day) << 28 |
                static_cast<std::uint64_t>(entry.hour) << 12;
    std::uint64_t weekday = 0;
    for (std::size_t i = 0; i < entry.weekdayName.size() && i < 3; ++i)
        weekday |= static_cast<std::uint64_t>(static_cast<unsigned char>(entry.weekdayName[i]))
                   << (8 * i);
    const std::uint64_t minutes =
        static_cast<std::uint64_t>(entry.hoursOnLine) * 60 + entry.minutesOnLine;
    key.rest = static_cast<std::uint64_t>(entry.minute) << 48 | minutes << 24 | weekday;
    return key;
}

struct KeyedEntry {
    ImportIdentity key;
    long long start = 0;    // timewarrior's start in UTC minutes, else 0
    std::size_t index = 0;  // in the import
    auto operator<=>(const KeyedEntry&) const = default;
};

// What the import leaves out.
struct LeftOut {
    long already = 0;   // the log holds them
    long repeated = 0;  // copies of an interval the file gives more than once
};

// The entries of imported that the log lacks, taken out in their order;
// left counts the rest. An entry of the log stands for one copy in the
// import. A copy that the import repeats is, in another tool's file, the
// same interval given twice and added once; Marlek's own export repeats an
// entry only where the log held it twice (two recordings of one run), and
// each copy then stands for one. Two intervals of timewarrior that start
// apart in UTC are two, even where the clock showed both starts alike, as
// in the hour that going back from summer time repeats; the log tells them
// only by stamp, and each of its copies stands for one of them.
std::vector<LogEntry> entriesToAdd(const std::vector<LogEntry>& log, ImportedEntries& imported,
                                   bool eachCopyCounts, LeftOut& left) {
    std::vector<LogEntry>& entries = imported.entries;
    const std::vector<long long>& starts = imported.startMinutes;
    // The import's keys sorted, each copy after the one before it; the log
    // is looked up in them, so the work grows with the log only linearly.
    std::vector<KeyedEntry> keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys[i] = {importIdentityOf(entries[i]), starts.empty() ? 0 : starts[i], i};
    sortRuns(keys.begin(), keys.end(), std::less<KeyedEntry>());
    std::vector<long> inLog(log.empty() ? 0 : keys.size(), 0);  // at the first of each key
    for (const LogEntry& entry : log) {
        const ImportIdentity wanted = importIdentityOf(entry);
        const auto found = std::lower_bound(
            keys.begin(), keys.end(), wanted,
            [](const KeyedEntry& keyed, const ImportIdentity& key) { return keyed.key < key; });
        if (found != keys.end() && found->key == wanted) ++inLog[found - keys.begin()];
    }
    std::vector<char> taken(entries.size(), 0);
    left = {};
    for (std::size_t first = 0, next; first < keys.size(); first = next) {
        next = first + 1;
        while (next < keys.size() && keys[next].key == keys[first].key) ++next;
        const std::size_t held = log.empty() ? 0 : static_cast<std::size_t>(inLog[first]);
        if (eachCopyCounts) {
            // The log's copies stand for the first ones of the import.
            const std::size_t copies = next - first;
            for (std::size_t i = first + std::min(copies, held); i < next; ++i)
                taken[keys[i].index] = 1;
            left.already += static_cast<long>(std::min(copies, held));
            continue;
        }
        std::size_t intervals = 0;
        for (std::size_t i = first, end; i < next; i = end) {
            end = i + 1;
            while (end < next && keys[end].start == keys[i].start) ++end;
            if (intervals++ < held)
                ++left.already;
            else
                taken[keys[i].index] = 1;
            left.repeated += static_cast<long>(end - i - 1);
        }
    }
    if (left.already == 0 && left.repeated == 0) return std::move(entries);
    std::vector<LogEntry> added;
    added.reserve(entries.size() - static_cast<std::size_t>(left.already + left.repeated));
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (taken[i]) added.push_back(std::move(entries[i]));
    return added;
}

// The text made of the entries added, over several cores a part at a time,
// each part's text apart, to be written out in order: their rows, "+ " and
// the entry as add shows it, and for the log (not on a dry run) the lines of
// the log as it will stand.
constexpr std::size_t entriesPerPart = 4096;

struct TextMaking {
    const std::vector<LogEntry>* added = nullptr;
    const std::vector<const LogEntry*>* log = nullptr;  // the log's entries, updated
    std::size_t rowParts = 0;
    std::vector<std::string> rows;   // a part's rows each
    std::vector<std::string> lines;  // a part's log lines each
    // A row part's first entry whose cost is too large to show, or none.
    std::vector<std::size_t> tooCostly;
};

void makeRowPart(TextMaking& making, std::size_t index) {
    const std::vector<LogEntry>& entries = *making.added;
    const std::size_t from = index * entriesPerPart;
    const std::size_t to = std::min(entries.size(), from + entriesPerPart);
    std::string& text = making.rows[index];
    text.reserve((to - from) * 48);
    for (std::size_t i = from; i < to; ++i) {
        // A cost too large to show is left for the caller to end at: a
        // thread cannot end the program.
        std::int32_t cents = 0;
        if (!entryCentsInRange(entries[i], cents)) {
            making.tooCostly[index] = i;
            return;
        }
        putChangeRow(text, "+ ", entries[i]);
    }
}

void makeLinePart(TextMaking& making, std::size_t index) {
    const std::vector<const LogEntry*>& entries = *making.log;
    const std::size_t from = index * entriesPerPart;
    const std::size_t to = std::min(entries.size(), from + entriesPerPart);
    std::string& text = making.lines[index];
    text.reserve((to - from) * 64);
    for (std::size_t i = from; i < to; ++i) appendLogLine(text, *entries[i]);
}

void makeText(TextMaking& making, const std::vector<LogEntry>& added,
              const std::vector<const LogEntry*>* log) {
    const auto parts = [](std::size_t count) {
        return (count + entriesPerPart - 1) / entriesPerPart;
    };
    making.added = &added;
    making.log = log;
    making.rowParts = parts(added.size());
    making.rows.resize(making.rowParts);
    making.tooCostly.assign(making.rowParts, added.size());
    making.lines.resize(log == nullptr ? 0 : parts(log->size()));
    forEachPart(making.rows.size() + making.lines.size(), usableCores(), [&](std::size_t index) {
        if (index < making.rowParts)
            makeRowPart(making, index);
        else
            makeLinePart(making, index - making.rowParts);
    });
    // The first such cost ends the program, as it would have in order.
    for (std::size_t at : making.tooCostly)
        if (at < added.size()) entryCents(added[at]);
}

}  // namespace

Parsed parseImport(Arguments& args, ImportOptions& options) {
    static const option longOptions[] = {{"format", required_argument, nullptr, 'F'},
                                         {"dry-run", no_argument, nullptr, 'n'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {}};
    for (int code; (code = nextOption(args, "h", longOptions)) != -1;) {
        if (code == 'n') {
            options.dryRun = true;
        } else if (code == 'F') {
            if (const ImportFormat* format =
                    chosenRow(args, "--format", "format", optarg, importFormats))
                options.format = format;
        }
    }
    const std::vector<std::string_view> operands = operandsOf(args);
    if (!operands.empty()) {
        options.file = operands[0];
        if (options.file.empty()) usageProblem(args, "FILE is empty (- for standard input)");
    }
    if (operands.size() > 1) usageProblem(args, "unexpected argument " + quoted(operands[1]));
    if (options.format == nullptr) usageProblem(args, "needs --format");
    return parseOutcome(args);
}

int runImport(const ImportOptions& options) {
    // The import makes large tables one after another, and lets each go
    // before the next: what is let go is kept for the next rather than
    // given back to the system and faulted in anew, a page at a time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    // The input is read and checked whole before the log is: a fault in it
    // ends the import with every file as it was, and the lock is held only
    // while the log is folded.
    std::string input = readInput(options.file);
    const RateSettings settings = subcommandRates();
    ImportedEntries imported;
    ImportProblem problem;
    const std::string name = inputName(options.file);
    const ImportFormat& format = *options.format;
    if (!format.read(input, settings, imported, problem)) endAtImportProblem(name, format, problem);
    for (long at : imported.stillOpen)
        std::fprintf(stderr, "marlek: %s: %s, skipped\n", placeText(name, format, at).c_str(),
                     std::string(format.stillOpen).c_str());

    LogSession session;
    beginLogSession(session, settings, options.dryRun);
    LogUpdate update;
    LeftOut left;
    update.added = entriesToAdd(session.current, imported, format.eachCopyCounts, left);
    // The rows are made, and every cost checked, before anything is
    // written: one too large to show ends the program with every file as
    // it was. The log's lines are made beside them.
    const bool rewrite = !options.dryRun && !update.added.empty();
    const std::vector<const LogEntry*> updated =
        rewrite ? updatedEntries(session.current, update, session.synced)
                : std::vector<const LogEntry*>{};
    TextMaking text;
    makeText(text, update.added, rewrite ? &updated : nullptr);
    if (rewrite) rewriteLog(session, text.lines, update);
    endLogUpdate(session);
    TextOutput out;
    for (const std::string& rows : text.rows) putText(out, rows);
    putInteger(out, static_cast<std::int64_t>(update.added.size()));
    putText(out, " added");
    // The line accounts for every copy in the file: "0 already in the log"
    // is said unless the file's own repeats are what was left out.
    if (left.already > 0 || left.repeated == 0) {
        putText(out, ", ");
        putInteger(out, left.already);
        putText(out, " already in the log");
    }
    if (left.repeated > 0) {
        putText(out, ", ");
        putInteger(out, left.repeated);
        putText(out, " repeated in the file");
    }
    if (!imported.stillOpen.empty()) {
        putText(out, ", ");
        putInteger(out, static_cast<std::int64_t>(imported.stillOpen.size()));
        putText(out, " skipped (still open)");
    }
    putChar(out, '\n');
    flushOutput(out);
    return 0;
}

#include "cli/import_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/entry_reader.h"
#include "cli/merge_file_command.h"
#include "cli/text_output.h"
#include "console/program_end.h"
#include "store/calendar.h"
#include "store/charges.h"
#include "store/file_names.h"
#include "store/file_system.h"
#include "store/log_update.h"
#include "store/parallel.h"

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

std::string placeText(const std::string& name, ImportFormat format, long at) {
    if (at == 0) return name;
    return name + (countsElements(format) ? " element " : " line ") + std::to_string(at);
}

[[noreturn]] void endAtImportProblem(const std::string& name, ImportFormat format,
                                     const ImportProblem& problem) {
    std::fprintf(stderr, "marlek: %s: %s\n", placeText(name, format, problem.at).c_str(),
                 problem.what.c_str());
    endProgram(106);
}

// What makes two entries the same for an import: the stamp (date, weekday,
// time of day) and the time on line as minutes, so that 1:75 is 2:15. The
// rates play no part: an interval priced anew is the one already there.
// The merges' sameEntry (store/entry_count.h) weighs the rates too, since
// both copies there hold entries as they were recorded.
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
    std::size_t index = 0;  // in the import
    auto operator<=>(const KeyedEntry&) const = default;
};

// The entries of imported that the log lacks, taken out in their order;
// already counts the rest. An entry of the log stands for one copy in the
// import. A copy that the import repeats is, in another tool's file, the
// same interval given twice and added once; Marlek's own export repeats an
// entry only where the log held it twice (two recordings of one run), and
// each copy then stands for one.
std::vector<LogEntry> entriesToAdd(const std::vector<LogEntry>& log,
                                   std::vector<LogEntry>& imported, bool eachCopyCounts,
                                   long& already) {
    // The import's keys sorted, each copy after the one before it; the log
    // is looked up in them, so the work grows with the log only linearly.
    std::vector<KeyedEntry> keys(imported.size());
    for (std::size_t i = 0; i < imported.size(); ++i) keys[i] = {importIdentityOf(imported[i]), i};
    if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
    std::vector<long> inLog(log.empty() ? 0 : keys.size(), 0);  // at the first of each key
    for (const LogEntry& entry : log) {
        const KeyedEntry wanted{importIdentityOf(entry), 0};
        const auto found = std::lower_bound(keys.begin(), keys.end(), wanted);
        if (found != keys.end() && found->key == wanted.key) ++inLog[found - keys.begin()];
    }
    std::vector<char> taken(imported.size(), 0);
    already = 0;
    for (std::size_t first = 0, next; first < keys.size(); first = next) {
        next = first + 1;
        while (next < keys.size() && keys[next].key == keys[first].key) ++next;
        const std::size_t copies = next - first;
        const std::size_t held = log.empty() ? 0 : static_cast<std::size_t>(inLog[first]);
        if (eachCopyCounts) {
            // The log's copies stand for the first ones of the import.
            for (std::size_t i = first + std::min(copies, held); i < next; ++i)
                taken[keys[i].index] = 1;
            already += static_cast<long>(std::min(copies, held));
        } else {
            if (held == 0) taken[keys[first].index] = 1;
            already += static_cast<long>(held == 0 ? copies - 1 : copies);
        }
    }
    std::vector<LogEntry> added;
    if (already == 0) return std::move(imported);
    added.reserve(imported.size() - static_cast<std::size_t>(already));
    for (std::size_t i = 0; i < imported.size(); ++i)
        if (taken[i]) added.push_back(std::move(imported[i]));
    return added;
}

// The rows of the entries added, "+ " and the entry as add shows it, made
// over several cores a part at a time, each part's text apart, to be
// written out in order.
constexpr std::size_t rowsPerPart = 4096;

struct RowMaking {
    std::vector<std::string> texts;  // a part's rows each
};

void makeRows(RowMaking& making, const std::vector<LogEntry>& entries) {
    making.texts.resize((entries.size() + rowsPerPart - 1) / rowsPerPart);
    forEachPart(making.texts.size(), usableCores(), [&](std::size_t index) {
        const std::size_t from = index * rowsPerPart;
        const std::size_t to = std::min(entries.size(), from + rowsPerPart);
        std::string& text = making.texts[index];
        text.reserve((to - from) * 48);
        for (std::size_t i = from; i < to; ++i) {
            text += "+ ";
            text += entryRow(entries[i]);
            text += '\n';
        }
    });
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
            const std::string_view value = optarg;
            if (value == "timewarrior")
                options.format = ImportFormat::timewarrior;
            else if (value == "timeclock")
                options.format = ImportFormat::timeclock;
            else if (value == "csv")
                options.format = ImportFormat::csv;
            else if (value == "json")
                options.format = ImportFormat::json;
            else
                usageProblem(args, "--format: not a format: " + quoted(value) +
                                       " (timewarrior, timeclock, csv or json)");
        }
    }
    const std::vector<std::string_view> operands = operandsOf(args);
    if (!operands.empty()) {
        options.file = operands[0];
        if (options.file.empty()) usageProblem(args, "FILE is empty (- for standard input)");
    }
    if (operands.size() > 1) usageProblem(args, "unexpected argument " + quoted(operands[1]));
    if (options.format == ImportFormat::none) usageProblem(args, "needs --format");
    return parseOutcome(args);
}

int runImport(const ImportOptions& options) {
    // The input is read and checked whole before the log is: a fault in it
    // ends the import with every file as it was, and the lock is held only
    // while the log is folded.
    std::string input = readInput(options.file);
    const RateSettings settings = subcommandRates();
    ImportedEntries imported;
    ImportProblem problem;
    const std::string name = inputName(options.file);
    if (!readImport(options.format, input, settings, imported, problem))
        endAtImportProblem(name, options.format, problem);
    const char* openText = options.format == ImportFormat::timeclock
                               ? "an i without its o, skipped"
                               : "an interval still open, skipped";
    for (long at : imported.stillOpen)
        std::fprintf(stderr, "marlek: %s: %s\n", placeText(name, options.format, at).c_str(),
                     openText);

    LogSession session;
    if (options.dryRun)
        beginDryRun(session, settings);
    else
        beginLogUpdate(session, settings);
    LogUpdate update;
    long already = 0;
    const bool eachCopyCounts =
        options.format == ImportFormat::csv || options.format == ImportFormat::json;
    update.added = entriesToAdd(session.current, imported.entries, eachCopyCounts, already);
    // Every cost is checked before anything is written: one too large to
    // show ends the program with every file as it was.
    for (const LogEntry& entry : update.added) entryCents(entry);
    RowMaking rows;
    makeRows(rows, update.added);
    if (!options.dryRun) applyLogUpdate(session, update);
    endLogUpdate(session);
    TextOutput out;
    for (const std::string& text : rows.texts) putText(out, text);
    putInteger(out, static_cast<std::int64_t>(update.added.size()));
    putText(out, " added, ");
    putInteger(out, already);
    putText(out, " already in the log");
    if (!imported.stillOpen.empty()) {
        putText(out, ", ");
        putInteger(out, static_cast<std::int64_t>(imported.stillOpen.size()));
        putText(out, " skipped (still open)");
    }
    putChar(out, '\n');
    flushOutput(out);
    return 0;
}

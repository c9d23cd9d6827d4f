#include "cli/export_command.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/entry_reader.h"
#include "store/parallel.h"

namespace {

// The timeclock entries of a part, put on the account itself, and waiting
// for their accounts: each one's session and where its text ends.
struct HeldPart {
    std::vector<TimeclockSession> sessions;
    std::vector<std::size_t> ends;
    std::vector<int> accounts;
    std::size_t from = 0;  // where the first one's text starts
    std::size_t count = 0;
};

// An export over several cores: the parts of the log are turned into text
// by threads of their own and written out by the caller in log order as they
// come, a few parts ahead at most, so that the text waiting stays small.
struct ExportRun {
    LogView view;
    ExportSettings settings;
    DateRange range;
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
    // The timeclock's sessions get their accounts in log order, part after
    // part, from a thread of their own (the giver) that goes along the parts
    // as their makers hold them: a part's entries are put and held in its
    // slot, then its maker waits on the condition of its slot until the
    // giver reaches it. accountsPart is the next part to be given them.
    TimeclockAccounts accounts;
    std::size_t accountsPart = 0;
    bool giver = false;  // without one, the parts are made in turn
    std::condition_variable heldNext;
    std::vector<char> held;           // the part's entries are in its slot
    std::vector<HeldPart> heldParts;  // by slot
    std::unique_ptr<std::condition_variable[]> accountsGiven;
};

std::size_t partTextRoom(const LogPart& part) {
    return static_cast<std::size_t>(part.to - part.from) + (64 << 10);
}

// The accounts of a part's sessions, after those of the parts before.
void giveAccounts(TimeclockAccounts& accounts, HeldPart& part) {
    for (std::size_t i = 0; i < part.count; ++i)
        part.accounts[i] = timeclockAccount(accounts, part.sessions[i]);
}

// The giver: the accounts of each part's sessions as the parts are held,
// one after the other, each part's maker then told. A maker of one part
// doing it and handing on to the next would add a thread's waking to every
// part, and the accounts would go no faster than the threads wake.
void giveAccountsInTurn(ExportRun& run) {
    std::unique_lock<std::mutex> lock(run.turn);
    for (;;) {
        run.heldNext.wait(lock, [&] {
            return run.stop || run.accountsPart == run.held.size() || run.held[run.accountsPart];
        });
        if (run.stop || run.accountsPart == run.held.size()) return;
        const std::size_t slot = run.accountsPart % run.ahead;
        lock.unlock();
        giveAccounts(run.accounts, run.heldParts[slot]);
        lock.lock();
        ++run.accountsPart;
        run.accountsGiven[slot].notify_all();
    }
}

// The timeclock's entries of part index, put on the account itself and
// held until their sessions have their accounts, which come after those of
// the parts before; how many.
long putPartSessions(ExportRun& run, const ExportSettings& settings, const DateRange& range,
                     std::size_t index, TextOutput& text) {
    const std::size_t slot = index % run.ahead;
    HeldPart& part = run.heldParts[slot];
    part.from = text.used;
    std::size_t count = 0;
    LogEntry entry;
    int month = 0;
    std::int32_t cents = 0;
    CentsMemo memo;
    for (; nextPartEntry(run.view, index, range, entry, month, cents, memo); ++count) {
        if (count == part.sessions.size()) {
            part.sessions.emplace_back();
            part.ends.emplace_back();
            part.accounts.emplace_back();
        }
        putExportEntry(text, settings, entry, month, cents, false);
        part.sessions[count] = timeclockSessionOf(entry, month);
        part.ends[count] = text.used;
    }
    part.count = count;
    if (run.giver) {
        std::unique_lock<std::mutex> lock(run.turn);
        run.held[index] = 1;
        if (index == run.accountsPart) run.heldNext.notify_one();
        run.accountsGiven[slot].wait(lock, [&] { return run.stop || run.accountsPart > index; });
        if (run.stop) return 0;
    } else {
        giveAccounts(run.accounts, part);
    }
    putTimeclockAccounts(text, settings, part.from, part.ends.data(), part.accounts.data(), count);
    return static_cast<long>(count);
}

// The entries of part index as text; how many there were. Each entry is put
// as if others came before it; the very first then loses what parts it from
// the one before (its format's separator, JSON's comma).
long putPartEntries(ExportRun& run, const ExportSettings& settings, const DateRange& range,
                    std::size_t index, TextOutput& text) {
    text.fd = -1;
    // Room for about as many bytes as the part holds, taken once for the
    // slot: the output's own first room (1 MiB, written through) would cost
    // a page fault for every 4 KiB of it in every slot.
    const std::size_t want = partTextRoom(run.view.parts[index]);
    if (text.buffer.size() < want) text.buffer.resize(want);
    if (settings.format->sessions) return putPartSessions(run, settings, range, index, text);
    LogEntry entry;
    int month = 0;
    std::int32_t cents = 0;
    CentsMemo memo;
    long count = 0;
    while (nextPartEntry(run.view, index, range, entry, month, cents, memo)) {
        putExportEntry(text, settings, entry, month, cents, false);
        ++count;
    }
    return count;
}

// A maker: the text of part index, in its slot once the slot is free;
// false once the export has ended.
bool makeExportPart(ExportRun& run, std::size_t index) {
    // The part's own copies: the writing thread's records, next to these,
    // change all the time.
    const ExportSettings settings = run.settings;
    const DateRange range = run.range;
    TextOutput text;
    {
        std::unique_lock<std::mutex> lock(run.turn);
        run.slotFree[index % run.ahead].wait(
            lock, [&] { return run.stop || index < run.next + run.ahead; });
        if (run.stop) return false;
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
    return true;
}

// Writes out the text of part i; true when the part ends the export (a
// damaged line, after what came before it, or the log's end).
bool writePartText(ExportRun& run, TextOutput& out, std::size_t i, TextOutput& text,
                   long& entries) {
    if (entries == 0 && run.counts[i] > 0) {
        const std::size_t separator = run.settings.format->separator;
        text.buffer.erase(0, separator);
        text.used -= separator;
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
            for (std::size_t slot = 0; slot < run.ahead; ++slot) {
                run.slotFree[slot].notify_all();
                if (run.accountsGiven) run.accountsGiven[slot].notify_all();
            }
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

// "the journal and timeclock formats": those that take an option, its
// default not empty.
std::string formatsTaking(std::string_view ExportFormat::*option) {
    std::vector<std::string_view> names;
    for (const ExportFormat& format : exportFormats)
        if (!(format.*option).empty()) names.push_back(format.name);
    std::string words = "the ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) words += i + 1 == names.size() ? " and " : ", ";
        words += names[i];
    }
    return words + (names.size() == 1 ? " format" : " formats");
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
            if (const ExportFormat* format =
                    chosenRow(args, "--format", "format", value, exportFormats))
                options.format = format;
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
    if (options.format == nullptr) {
        usageProblem(args, "needs --format");
    } else {
        if (accountGiven && options.format->account.empty())
            usageProblem(args, "--account is for " + formatsTaking(&ExportFormat::account));
        if (againstGiven && options.format->against.empty())
            usageProblem(args, "--against is for " + formatsTaking(&ExportFormat::against));
    }
    return parseOutcome(args);
}

int runExport(const ExportOptions& line) {
    ExportRun run;
    run.settings = exportSettingsOf(*line.format, line.account, line.against);
    run.range = line.range;
    TextOutput out;
    putExportStart(out, run.settings);
    long entries = 0;
    if (openLogParts(run.view)) {
        const std::size_t parts = run.view.parts.size();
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
        if (run.settings.format->sessions) {
            run.held.assign(parts, 0);
            run.heldParts.resize(run.ahead);
            run.accountsGiven = std::make_unique<std::condition_variable[]>(run.ahead);
            // Room for an entry every 16 bytes (a line is some 60); more
            // entries only make the lists grow.
            for (HeldPart& part : run.heldParts) {
                part.sessions.reserve(most / 16);
                part.ends.reserve(most / 16);
                part.accounts.reserve(most / 16);
            }
        }
        run.counts.assign(parts, 0);
        run.made.assign(parts, 0);
        // For the timeclock, the giver starts first, then the makers; this
        // thread writes.
        const bool giving = run.settings.format->sessions;
        std::size_t ended = parts;
        runBesideHelpers(
            giving ? 1 : 0, [&](std::size_t) { giveAccountsInTurn(run); },
            [&](std::size_t givers) {
                run.giver = givers > 0;
                if (giving && !run.giver) {
                    ended = writePartsInTurn(run, out, entries);
                    return;
                }
                forEachPartBeside(
                    parts, run.view.threads,
                    [&](std::size_t index) { return makeExportPart(run, index); },
                    [&](std::size_t makers) {
                        ended = makers == 0 ? writePartsInTurn(run, out, entries)
                                            : writeMadeParts(run, out, entries);
                        {
                            // The giver waits for parts that an export ended
                            // early never holds.
                            std::lock_guard<std::mutex> lock(run.turn);
                            run.stop = true;
                        }
                        run.heldNext.notify_all();
                    });
            });
        if (ended < parts && partStopped(run.view.parts[ended])) {
            flushOutput(out);
            endAtProblem(run.view, ended);
        }
        closeLogView(run.view);
    }
    putExportEnd(out, run.settings, entries);
    flushOutput(out);
    return 0;
}

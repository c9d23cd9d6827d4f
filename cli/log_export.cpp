#include "cli/log_export.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/entry_reader.h"

namespace {

// "1992-01-03" or, with '/', "1992/01/03".
char* putDate(char* at, int year, int month, int day, char separator) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(year), 4);
    *at++ = separator;
    at = putZeroPaddedAt(at, static_cast<unsigned>(month), 2);
    *at++ = separator;
    return putZeroPaddedAt(at, static_cast<unsigned>(day), 2);
}

char* putClock(char* at, int hour, int minute) {
    at = putZeroPaddedAt(at, static_cast<unsigned>(hour), 2);
    *at++ = ':';
    return putZeroPaddedAt(at, static_cast<unsigned>(minute), 2);
}

int minutesOnLine(const LogEntry& entry) { return entry.hoursOnLine * 60 + entry.minutesOnLine; }

// A name read from the log as it stands, but for control characters, which
// would break a line of the journal or timeclock file, and bytes past ASCII:
// the log's are not UTF-8, and hledger refuses a whole file for one of them.
char* putPlainName(char* at, std::string_view name) {
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        *at++ = byte < ' ' || byte >= 127 ? '?' : c;
    }
    return at;
}

// A byte of the log as the character of that number, in UTF-8: the log's
// bytes are not UTF-8, and a reader that expects it (Python's csv module,
// a spreadsheet) would refuse the whole file for one of them. JSON reads
// them the same way.
char* putByteAsUtf8(char* at, char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
        *at++ = c;
    } else {
        *at++ = static_cast<char>(0xc0 | (byte >> 6));
        *at++ = static_cast<char>(0x80 | (byte & 0x3f));
    }
    return at;
}

char* putCsvField(char* at, std::string_view text) {
    bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) *at++ = '"';
    for (char c : text) {
        if (c == '"') *at++ = '"';
        at = putByteAsUtf8(at, c);
    }
    if (quoted) *at++ = '"';
    return at;
}

char* putJsonString(char* at, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    *at++ = '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            *at++ = '\\';
            *at++ = c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            // The log holds bytes, not necessarily UTF-8: each is its own character.
            at = putTextAt(at, "\\u00");
            *at++ = hex[byte >> 4];
            *at++ = hex[byte & 15];
        } else {
            *at++ = c;
        }
    }
    *at++ = '"';
    return at;
}

char* putCsv(char* at, const LogEntry& entry, int month, std::int32_t cents) {
    at = putDate(at, entry.year, month, entry.day, '-');
    *at++ = ',';
    at = putClock(at, entry.hour, entry.minute);
    *at++ = ',';
    at = putCsvField(at, entry.weekdayName);
    *at++ = ',';
    at = putIntegerAt(at, entry.hoursOnLine);
    *at++ = ',';
    at = putIntegerAt(at, entry.minutesOnLine);
    *at++ = ',';
    at = putRateAt(at, entry.hourlyRate);
    *at++ = ',';
    at = putRateAt(at, entry.surchargeRate);
    *at++ = ',';
    at = putCentsAt(at, cents);
    return putTextAt(at, "\r\n");
}

char* putJson(char* at, const LogEntry& entry, int month, std::int32_t cents, bool first) {
    at = putTextAt(at, first ? "\n  {\"start\": \"" : ",\n  {\"start\": \"");
    at = putDate(at, entry.year, month, entry.day, '-');
    *at++ = 'T';
    at = putClock(at, entry.hour, entry.minute);
    at = putTextAt(at, "\", \"weekday\": ");
    at = putJsonString(at, entry.weekdayName);
    at = putTextAt(at, ", \"minutes\": ");
    at = putIntegerAt(at, minutesOnLine(entry));
    at = putTextAt(at, ", \"hourly_rate\": ");
    at = putShortestAt(at, entry.hourlyRate);
    at = putTextAt(at, ", \"surcharge_rate\": ");
    at = putShortestAt(at, entry.surchargeRate);
    at = putTextAt(at, ", \"cost\": ");
    at = putCentsAt(at, cents);
    *at++ = '}';
    return at;
}

char* putJournal(char* at, const ExportSettings& settings, const LogEntry& entry, int month,
                 std::int32_t cents) {
    at = putDate(at, entry.year, month, entry.day, '-');
    at = putTextAt(at, " * ");
    at = putPlainName(at, entry.weekdayName);
    *at++ = ' ';
    at = putClock(at, entry.hour, entry.minute);
    at = putTextAt(at, " on line ");
    at = putHoursAndMinutesAt(at, minutesOnLine(entry));
    at = putTextAt(at, "\n    ");
    at = putTextAt(at, settings.account);
    // Two blanks at least part an account from its amount.
    at = putTextAt(at, "  $");
    at = putCentsAt(at, cents);
    at = putTextAt(at, "\n    ");
    at = putTextAt(at, settings.against);
    return putTextAt(at, "\n\n");
}

char* putTimeclock(char* at, const ExportSettings& settings, const LogEntry& entry, int month) {
    using namespace std::chrono;
    at = putTextAt(at, "i ");
    at = putDate(at, entry.year, month, entry.day, '/');
    *at++ = ' ';
    at = putClock(at, entry.hour, entry.minute);
    at = putTextAt(at, ":00 ");
    at = putTextAt(at, settings.account);
    // With one blank hledger would take the description as part of the account.
    at = putTextAt(at, "  ");
    at = putPlainName(at, entry.weekdayName);
    *at++ = ' ';
    at = putHoursAndMinutesAt(at, minutesOnLine(entry));
    // Out at the stamp plus the time on line, on a later day past midnight.
    int end = entry.hour * 60 + entry.minute + minutesOnLine(entry);
    int endDay = entry.day;
    int endMonth = month;
    int endYear = entry.year;
    if (end >= 24 * 60) {
        const sys_days start{year_month_day{std::chrono::year(entry.year),
                                            std::chrono::month(static_cast<unsigned>(month)),
                                            std::chrono::day(entry.day)}};
        const year_month_day later{start + days(end / (24 * 60))};
        endYear = static_cast<int>(later.year());
        endMonth = static_cast<int>(static_cast<unsigned>(later.month()));
        endDay = static_cast<int>(static_cast<unsigned>(later.day()));
    }
    at = putTextAt(at, "\no ");
    at = putDate(at, endYear, endMonth, endDay, '/');
    *at++ = ' ';
    at = putClock(at, end % (24 * 60) / 60, end % 60);
    return putTextAt(at, ":00\n");
}

}  // namespace

ExportSettings exportSettingsOf(const CommandLine& line) {
    ExportSettings settings;
    settings.format = line.format;
    settings.account = !line.account.empty()                    ? line.account
                       : line.format == ExportFormat::timeclock ? defaultTimeAccount
                                                                : defaultAccount;
    settings.against = line.against.empty() ? defaultAgainst : line.against;
    return settings;
}

void putExportStart(TextOutput& out, const ExportSettings& settings) {
    if (settings.format == ExportFormat::csv)
        putText(out, "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n");
    else if (settings.format == ExportFormat::json)
        putChar(out, '[');
}

void putExportEnd(TextOutput& out, const ExportSettings& settings, long entries) {
    if (settings.format == ExportFormat::json) putText(out, entries == 0 ? "]\n" : "\n]\n");
}

void putExportEntry(TextOutput& out, const ExportSettings& settings, const LogEntry& entry,
                    int month, std::int32_t cents, bool first) {
    // Room for the longest line: two rates at their longest, names escaped
    // six bytes a byte, the accounts, and the numbers.
    std::size_t longest = 2 * rateRoom + 6 * (entry.weekdayName.size() + entry.monthName.size()) +
                          settings.account.size() + settings.against.size() + 256;
    char* at = room(out, longest);
    switch (settings.format) {
        case ExportFormat::csv: at = putCsv(at, entry, month, cents); break;
        case ExportFormat::json: at = putJson(at, entry, month, cents, first); break;
        case ExportFormat::journal: at = putJournal(at, settings, entry, month, cents); break;
        case ExportFormat::timeclock: at = putTimeclock(at, settings, entry, month); break;
        case ExportFormat::none: break;
    }
    advance(out, at);
}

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
    return run.view.parts[i].failedError != 0 || run.view.parts[i].readError != 0 ||
           run.view.parts[i].endsLog;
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

int runExport(const CommandLine& line) {
    ExportRun run;
    run.settings = exportSettingsOf(line);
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
        std::vector<std::thread> makers;
        const std::size_t wanted = helperThreads(run.view, parts) + 1;
        makers.reserve(wanted);
        try {
            for (std::size_t i = 0; i < wanted; ++i)
                makers.emplace_back(makeExportParts, std::ref(run));
        } catch (const std::system_error&) {
            // Fewer threads under a limit on the user's processes.
        }
        const std::size_t ended = makers.empty() ? writePartsInTurn(run, out, entries)
                                                 : writeMadeParts(run, out, entries);
        joinThreads(makers);
        const LogPart& part = run.view.parts[ended < parts ? ended : 0];
        if (ended < parts && (part.failedError != 0 || part.readError != 0)) {
            flushOutput(out);
            endAtProblem(run.view, run.problems, ended);
        }
        closeLogView(run.view);
    }
    putExportEnd(out, run.settings, entries);
    flushOutput(out);
    return 0;
}

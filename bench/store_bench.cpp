// Recording one entry into logs of growing length, deleting one, and the
// month total over them, each beside a plain copy or read of the same bytes
// that parses nothing. The disk flushes are left out of both sides (skipDiskFlushes), so
// the figures compare the work of the program, not the disk's latency.

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "store/calendar.h"
#include "store/config_file.h"
#include "store/file_faults.h"
#include "store/log_delete.h"
#include "store/log_file.h"
#include "store/month_total.h"
#include "store/recorder.h"
#include "store/text_file.h"
#include "testing/example_log_entries.h"
#include "testing/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

const char* monthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* weekdayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// A directory per log length, made once in the run's scratch directory:
// "<root>/log-<lines>/MARLEK.DAT" and a pristine copy beside it to put back
// after every rewrite.
const std::string& benchRoot() { return processScratchPath("marlek-bench"); }

// Entries a few hours apart from 1 January 1989 on, the way a log grows.
std::string prepareLog(long lines) {
    std::string directory = benchRoot() + "/log-" + std::to_string(lines);
    if (fs::exists(directory + "/PRISTINE.DAT")) return directory;
    fs::create_directories(directory);
    TextFile file;
    createForWriting(file, directory + "/PRISTINE.DAT");
    int year = 1989, month = 0, day = 1, hour = 8;
    for (long i = 0; i < lines; ++i) {
        const LogEntry entry = logEntryOf({.weekday = weekdayNames[i % 7],
                                           .day = day,
                                           .month = monthNames[month],
                                           .year = year,
                                           .hour = hour,
                                           .minute = static_cast<int>(i % 60),
                                           .hoursOnLine = static_cast<int>(i % 5),
                                           .minutesOnLine = static_cast<int>((i * 7) % 60),
                                           .hourlyRate = i % 3 == 0 ? 12.5 : 13.75});
        writeLogLine(file, entry);
        // Four entries a day keeps a million lines within the years a
        // 16-bit year can hold.
        hour += 4;
        if (hour > 20) {
            hour = 8;
            if (++day > 28) {
                day = 1;
                if (++month == 12) {
                    month = 0;
                    ++year;
                }
            }
        }
    }
    closeFile(file);
    return directory;
}

void restoreLog(const std::string& directory) {
    fs::copy_file(directory + "/PRISTINE.DAT", directory + "/MARLEK.DAT",
                  fs::copy_options::overwrite_existing);
}

// After every line: it goes at the end, as a new entry does.
LogEntry newEntry() { return logEntryOf({.year = 9999}); }

void enter(const std::string& directory) {
    fs::current_path(directory);
    skipDiskFlushes(true);
}

void setBytes(benchmark::State& state, const std::string& directory) {
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(directory + "/PRISTINE.DAT")));
}

void BM_RecordEntry(benchmark::State& state) {
    std::string directory = prepareLog(state.range(0));
    enter(directory);
    RateSettings settings;
    LogEntry entry = newEntry();
    for (auto _ : state) {
        state.PauseTiming();
        restoreLog(directory);
        state.ResumeTiming();
        Real total = 0;
        recordLogEntry(entry, settings, total);
        benchmark::DoNotOptimize(total);
    }
    setBytes(state, directory);
}

// The entry of the log's line number `line` (from 0).
LogEntry entryOfLine(const std::string& directory, long line) {
    TextFile file;
    openForReading(file, directory + "/PRISTINE.DAT");
    LogEntry entry;
    for (long i = 0; i <= line; ++i) readLogLine(file, entry);
    closeFile(file);
    return entry;
}

// The browser's delete of an entry from the middle of the log: the lines
// after it move.
void BM_DeleteEntry(benchmark::State& state) {
    std::string directory = prepareLog(state.range(0));
    enter(directory);
    const LogEntry entry = entryOfLine(directory, state.range(0) / 2);
    for (auto _ : state) {
        state.PauseTiming();
        restoreLog(directory);
        state.ResumeTiming();
        EntriesToDelete entries;
        addEntryToDelete(entries, entry);
        benchmark::DoNotOptimize(deleteLogEntries(std::move(entries), "").kept);
    }
    setBytes(state, directory);
}

// The command line's delete --last: every line but the last stays where it
// stood.
void BM_DeleteLast(benchmark::State& state) {
    std::string directory = prepareLog(state.range(0));
    enter(directory);
    DeleteSelection last;
    last.choice = DeleteChoice::last;
    for (auto _ : state) {
        state.PauseTiming();
        restoreLog(directory);
        state.ResumeTiming();
        LogDeletion deletion;
        beginLogDeletion(deletion, last, "");
        commitLogDeletion(deletion);
        endLogDeletion(deletion);
        benchmark::DoNotOptimize(deletion.outcome.kept);
    }
    setBytes(state, directory);
}

// The same bytes read and written as they are, and the copy renamed over the
// log: what a rewrite costs without reading a single field.
void BM_PlainCopy(benchmark::State& state) {
    std::string directory = prepareLog(state.range(0));
    enter(directory);
    const std::string extraLine = logLineOf({.year = 9999});
    std::string buffer(256 * 1024, '\0');
    for (auto _ : state) {
        state.PauseTiming();
        restoreLog(directory);
        state.ResumeTiming();
        int in = ::open("MARLEK.DAT", O_RDONLY);
        int out = ::open("SORTFILE.DAT", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ssize_t got;
        while ((got = ::read(in, buffer.data(), buffer.size())) > 0)
            if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) std::abort();
        if (::write(out, extraLine.data(), extraLine.size()) !=
            static_cast<ssize_t>(extraLine.size()))
            std::abort();
        ::close(in);
        ::close(out);
        if (::rename("SORTFILE.DAT", "MARLEK.DAT") != 0) std::abort();
    }
    setBytes(state, directory);
}

void BM_MonthTotal(benchmark::State& state) {
    std::string directory = prepareLog(state.range(0));
    enter(directory);
    restoreLog(directory);
    for (auto _ : state) {
        Real total = 0;
        computeMonthTotal(total, "JAN", 1995);
        benchmark::DoNotOptimize(total);
    }
    setBytes(state, directory);
}

void BM_PlainReadAndLookUp(benchmark::State& state) {
    std::string directory = prepareLog(state.range(0));
    enter(directory);
    restoreLog(directory);
    std::string buffer(256 * 1024, '\0');
    for (auto _ : state) {
        // The configuration look-up and the log's existence test as well.
        benchmark::DoNotOptimize(fs::exists("MARLEK.CFG"));
        int in = ::open("MARLEK.DAT", O_RDONLY);
        ssize_t got;
        std::size_t total = 0;
        while ((got = ::read(in, buffer.data(), buffer.size())) > 0)
            total += static_cast<std::size_t>(got);
        ::close(in);
        benchmark::DoNotOptimize(total);
    }
    setBytes(state, directory);
}

#define LOG_SIZES Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)

BENCHMARK(BM_RecordEntry)->LOG_SIZES;
BENCHMARK(BM_DeleteEntry)->LOG_SIZES;
BENCHMARK(BM_DeleteLast)->LOG_SIZES;
BENCHMARK(BM_PlainCopy)->LOG_SIZES;
BENCHMARK(BM_MonthTotal)->LOG_SIZES;
BENCHMARK(BM_PlainReadAndLookUp)->LOG_SIZES;

}  // namespace

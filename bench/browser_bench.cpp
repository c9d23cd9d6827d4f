// Opening the browser on long logs: loading every line and the first
// drawing, beside a plain read of the same bytes; a PgDn on the longest log;
// and the memory one loaded entry takes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "browser/browse_state.h"
#include "browser/browser_screen.h"
#include "browser/browser_table.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "store/log_file.h"
#include "store/month_total.h"
#include "store/text_file.h"
#include "testing/example_entries.h"
#include "testing/scratch_directory.h"
#include "testing/screen_cells.h"

namespace {

// One directory per log size, made once per run in the run's scratch
// directory.
struct BenchLogs {
    std::filesystem::path root = processScratchPath("marlek-bench");
    std::map<int, std::filesystem::path> bySize;
    // A log of lines entries of every month and year, a minute to an hour
    // and a half on line; the directory becomes the current one.
    const std::filesystem::path& enter(int lines) {
        auto found = bySize.find(lines);
        if (found == bySize.end()) {
            std::filesystem::path dir = root / ("browser-" + std::to_string(lines));
            std::filesystem::create_directory(dir);
            std::ofstream out(dir / "MARLEK.DAT", std::ios::binary);
            static const char* const weekdays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
            static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
            for (int i = 0; i < lines; ++i) {
                out << logLineOf({.weekday = weekdays[i % 7],
                                  .day = 1 + i % 28,
                                  .month = months[(i / 28) % 12],
                                  .year = 1990 + (i / 336) % 40,
                                  .hour = i % 24,
                                  .minute = i % 60,
                                  .hoursOnLine = i % 2,
                                  .minutesOnLine = 1 + i % 59});
            }
            found = bySize.emplace(lines, dir).first;
        }
        std::filesystem::current_path(found->second);
        return found->second;
    }
};

BenchLogs& logs() {
    static BenchLogs theLogs;
    return theLogs;
}

std::size_t residentBytes() {
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// What the browser does between F1 and its first key wait, with the
// entry counts that the month total at start-up left (as the program runs).
void BM_OpenBrowser(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    logs().enter(lines);
    resetScreen();
    Real monthTotal = 0;
    LogCounts counts;
    computeMonthTotal(monthTotal, "JAN", 1992, counts);
    std::size_t tableBytes = 0;
    for (auto _ : state) {
        drawBrowserFrame();
        BrowserTable table;
        if (!loadBrowserTable(table, counts)) state.SkipWithError("no log");
        BrowseState browse;
        startBrowsing(browse, table);
        drawBrowserList(table, browse.topIndex, browse.selectedTotal);
        benchmark::DoNotOptimize(screen().cells);
        tableBytes = table.entries.capacity() * sizeof(BrowserEntry);
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size("MARLEK.DAT")));
    state.counters["tableBytesPerEntry"] = static_cast<double>(tableBytes) / lines;
}
BENCHMARK(BM_OpenBrowser)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same bytes read with no parsing: the floor for any loader.
void BM_PlainRead(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    logs().enter(lines);
    std::vector<char> buffer(256 * 1024);
    std::int64_t total = 0;
    for (auto _ : state) {
        const int fd = ::open("MARLEK.DAT", O_RDONLY);
        ssize_t got = 0;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) total += got;
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_PlainRead)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The store's line reader alone over the same log: what the loader adds on
// top of it is the table.
void BM_ReadLogLines(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    logs().enter(lines);
    for (auto _ : state) {
        TextFile log;
        openForReading(log, "MARLEK.DAT");
        LogEntry entry;
        int count = 0;
        while (readLogLine(log, entry)) ++count;
        closeFile(log);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ReadLogLines)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One PgDn with its redrawing on the longest log, in selection mode so that
// five entries change their mark; at the end the cursor starts over.
void BM_PageDown(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    logs().enter(lines);
    BrowserTable table;
    loadBrowserTable(table);
    BrowseState browse;
    startBrowsing(browse, table);
    switchSelection(browse, table);
    resetScreen();
    for (auto _ : state) {
        if (cursorIndex(browse) == table.entryCount) {
            state.PauseTiming();
            startBrowsing(browse, table);
            switchSelection(browse, table);
            state.ResumeTiming();
        }
        moveByScanCode(browse, table, scan::pageDown);
        drawBrowserList(table, browse.topIndex, browse.selectedTotal);
        benchmark::DoNotOptimize(screen().cells);
    }
}
BENCHMARK(BM_PageDown)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// SPACE that ends a selection clears every mark: the one key whose work
// grows with the log.
void BM_SelectionOff(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    logs().enter(lines);
    BrowserTable table;
    loadBrowserTable(table);
    BrowseState browse;
    startBrowsing(browse, table);
    for (auto _ : state) {
        state.PauseTiming();
        switchSelection(browse, table);
        state.ResumeTiming();
        switchSelection(browse, table);
        benchmark::DoNotOptimize(table.entries.data());
    }
}
BENCHMARK(BM_SelectionOff)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The memory a loaded table holds, measured as resident bytes.
void BM_TableMemory(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    logs().enter(lines);
    double perEntry = 0;
    for (auto _ : state) {
        const std::size_t before = residentBytes();
        BrowserTable table;
        loadBrowserTable(table);
        const std::size_t after = residentBytes();
        perEntry = (static_cast<double>(after) - static_cast<double>(before)) / lines;
        benchmark::DoNotOptimize(table.entries.data());
    }
    state.counters["rssBytesPerEntry"] = perEntry;
    state.counters["sizeofBrowserEntry"] = static_cast<double>(sizeof(BrowserEntry));
}
BENCHMARK(BM_TableMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

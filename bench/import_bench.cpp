// The import's readers on files of 100,000 intervals held in memory:
// timewarrior's export (about 6.6 MB), the same intervals as a timeclock
// file, and Marlek's own CSV export of them. Each reports its bytes per
// second; the whole process beside `jq length` is bench/import_bench.py.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "cli/import_formats.h"
#include "testing/row_named.h"

namespace {

struct Interval {
    std::time_t start = 0;
    std::time_t end = 0;
};

// Intervals of one to sixty minutes, five to fifty minutes apart (100,000
// of them the years 2016 to 2026), as years of daily use leave them.
std::vector<Interval> intervals(long count) {
    std::vector<Interval> all;
    std::time_t at = 1451635200;  // 2016-01-01 08:00 UTC
    unsigned seed = 12345;
    for (long i = 0; i < count; ++i) {
        seed = seed * 1103515245 + 12345;
        at += 300 + static_cast<std::time_t>(seed >> 8) % 2700;
        seed = seed * 1103515245 + 12345;
        const std::time_t length = 60 + static_cast<std::time_t>(seed >> 8) % 3540;
        all.push_back({at, at + length});
        at += length;
    }
    return all;
}

std::string timeText(std::time_t t, const char* format) {
    std::tm parts;
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// What `timew export` prints: one object a line, the newest with id 1,
// every tenth tagged.
std::string timewarriorExport(long count) {
    std::string text = "[\n";
    const std::vector<Interval> all = intervals(count);
    for (std::size_t i = 0; i < all.size(); ++i) {
        text += "{\"id\":" + std::to_string(all.size() - i) + ",\"start\":\"" +
                timeText(all[i].start, "%Y%m%dT%H%M%SZ") + "\",\"end\":\"" +
                timeText(all[i].end, "%Y%m%dT%H%M%SZ") + "\"" +
                (i % 10 == 0 ? ",\"tags\":[\"online\"]" : "") + "}" +
                (i + 1 < all.size() ? ",\n" : "\n");
    }
    return text + "]\n";
}

std::string timeclockFile(long count) {
    std::string text;
    for (const Interval& interval : intervals(count))
        text += "i " + timeText(interval.start, "%Y/%m/%d %H:%M:%S") + " online:service  work\n" +
                "o " + timeText(interval.end, "%Y/%m/%d %H:%M:%S") + "\n";
    return text;
}

std::string csvExport(long count) {
    std::string text = "date,time,weekday,hours,minutes,hourly_rate,surcharge_rate,cost\r\n";
    for (const Interval& interval : intervals(count)) {
        const long minutes = (interval.end - interval.start + 30) / 60;
        text += timeText(interval.start, "%Y-%m-%d,%H:%M,") + "SUN," +
                std::to_string(minutes / 60) + "," + std::to_string(minutes % 60) +
                ",12.50,0.30,1.00\r\n";
    }
    return text;
}

void readEach(benchmark::State& state, std::string_view name, const std::string& text) {
    const ImportFormat& format = rowNamed(importFormats, name);
    // A zone with summer time, as most users have.
    setenv("TZ", "Europe/Berlin", 1);
    std::string input = text;
    input.reserve(input.size() + importPadding());
    const RateSettings rates;
    for (auto _ : state) {
        ImportedEntries result;
        ImportProblem problem;
        if (!format.read(input, rates, result, problem)) state.SkipWithError(problem.what.c_str());
        benchmark::DoNotOptimize(result.entries.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.size()));
    state.counters["MB"] = static_cast<double>(input.size()) / 1e6;
}

void BM_ReadTimewarriorExport(benchmark::State& state) {
    static const std::string text = timewarriorExport(100000);
    readEach(state, "timewarrior", text);
}

void BM_ReadTimeclockFile(benchmark::State& state) {
    static const std::string text = timeclockFile(100000);
    readEach(state, "timeclock", text);
}

void BM_ReadCsvExport(benchmark::State& state) {
    static const std::string text = csvExport(100000);
    readEach(state, "csv", text);
}

}  // namespace

BENCHMARK(BM_ReadTimewarriorExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTimeclockFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCsvExport)->Unit(benchmark::kMillisecond);

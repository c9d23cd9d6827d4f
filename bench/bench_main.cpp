// The benchmarks' entry: every figure is measured in five runs and reported
// as their mean, median and spread, since a single run of one figure varied
// by 1.7 times from one `make bench` to the next on this shared machine.
// Flags given on the command line come after these and win.

#include <benchmark/benchmark.h>

#include <vector>

int main(int argc, char** argv) {
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    // A fifth of a second a run keeps the five runs of every figure within
    // the time one run of half a second took.
    char minTime[] = "--benchmark_min_time=0.2";
    std::vector<char*> arguments = {argv[0], repetitions, aggregatesOnly, minTime};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

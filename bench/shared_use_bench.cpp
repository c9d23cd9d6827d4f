// What the shared-use guards add to a rewrite, beside BM_RecordEntry's whole
// recording: taking and letting go the lock of the log's directory, and the
// look at the log under it (link, mode and owner, write permission). Neither
// depends on the log's length.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "store/file_lock.h"
#include "store/file_rewrite.h"
#include "testing/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

std::string lockDirectory() {
    const std::string directory = processScratchPath("marlek-bench-lock") + "/";
    putFile(directory + "MARLEK.DAT",
            "THUJAN9 0 2 1992 1 0  1.2500000000E+01  3.0000000000E-01\r\n");
    return directory;
}

void BM_LockTakenAndLetGo(benchmark::State& state) {
    const std::string directory = lockDirectory();
    for (auto _ : state) {
        FileLock lock;
        takeFileLock(lock, directory);
        releaseFileLock(lock);
    }
}

void BM_RewriteBegunAndEnded(benchmark::State& state) {
    const std::string directory = lockDirectory();
    for (auto _ : state) {
        Rewrite rewrite;
        beginRewrite(rewrite, directory + "MARLEK.DAT");
        benchmark::DoNotOptimize(rewrite.exists);
        endRewrite(rewrite);
    }
}

BENCHMARK(BM_LockTakenAndLetGo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RewriteBegunAndEnded)->Unit(benchmark::kMicrosecond);

}  // namespace

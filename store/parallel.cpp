/*
 * Takes a thread count from the process's affinity mask and, through forEachPart, writes one zero
 * byte per page of a large room in 256 KB pieces.
 */
#include "store/parallel.h"

#include <sched.h>

#include <algorithm>

unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

void touchPagesOverCores(void* room, std::size_t bytes) {
    constexpr std::size_t page = 4096;
    constexpr std::size_t piece = 64 * page;
    if (bytes < (std::size_t{1} << 20)) return;
    auto* start = static_cast<volatile char*>(room);
    forEachPart((bytes + piece - 1) / piece, usableCores(), [&](std::size_t index) {
        // The last piece may be short: 1,100,000 bytes make five pieces, the fifth ending there,
        // not at 1,310,720.
        const std::size_t to = std::min(bytes, (index + 1) * piece);
        for (std::size_t at = index * piece; at < to; at += page) start[at] = 0;
    });
}

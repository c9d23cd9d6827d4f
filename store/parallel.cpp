#include "store/parallel.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>

unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

void touchPagesOverCores(void* room, std::size_t bytes) {
    constexpr std::size_t page = 4096;
    // A piece a table of pages (2 MB, as the page tables cut memory): two
    // threads faulting in pages of one table wait on its lock.
    constexpr std::size_t piece = 512 * page;
    if (bytes < (std::size_t{1} << 20)) return;
    auto* start = static_cast<volatile char*>(room);
    const std::size_t skew = reinterpret_cast<std::uintptr_t>(room) % piece;
    forEachPart((skew + bytes + piece - 1) / piece, usableCores(), [&](std::size_t index) {
        const std::size_t from = index == 0 ? 0 : index * piece - skew;
        const std::size_t to = std::min(bytes, (index + 1) * piece - skew);
        for (std::size_t at = from; at < to; at += page) start[at] = 0;
    });
}

#pragma once
// Work over several cores: the cores the process may use, and parts handed
// out to threads one at a time as they come free (a thread that starts late
// takes fewer). Every reader that reads a log, an import or a table in parts
// goes through forEachPart; what a part holds is the caller's.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

// The cores this process may run on (its affinity, as taskset or a
// container's cpuset leaves it), at least one.
unsigned usableCores();

// For readers whose threads allocate next to nothing (a report, a check):
// every thread on the allocator's one arena, each with its own cache of small
// blocks. A thread's first free (its std::thread's state, if nothing else)
// would map an arena of its own, and the kernel's one lock over the memory
// map would hold up every thread that faults a page in meanwhile. Threads
// that allocate much, as the merges' do, are better off with arenas of their
// own.
inline void shareOneArena() { mallopt(M_ARENA_MAX, 1); }

// Starts `helpers` threads, each running work(n) for its number n (1, 2,
// ...), then runs here(started) on the caller's thread, and returns once
// every thread has ended. A thread that cannot be started (a limit on the
// user's processes) is left out, and `started` says how many run.
template <typename Work, typename Here>
void runBesideHelpers(std::size_t helpers, const Work& work, const Here& here) {
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (std::size_t n = 1; n <= helpers; ++n) threads.emplace_back(work, n);
    } catch (const std::system_error&) {
        // Fewer threads under a limit on the user's processes.
    }
    here(threads.size());
    for (std::thread& thread : threads) thread.join();
}

namespace parallel_detail {

// Takes parts until none is left: work(index), or work(index, thread) for a
// worker that keeps something of its own per thread. A worker that gives
// false takes no more parts on this thread (a failed copy, an export that
// ended).
template <typename Work>
void takeParts(std::atomic<std::size_t>& next, std::size_t parts, std::size_t thread,
               const Work& work) {
    for (;;) {
        const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
        if (index >= parts) return;
        if constexpr (std::is_invocable_v<const Work&, std::size_t, std::size_t>) {
            if constexpr (std::is_same_v<
                              std::invoke_result_t<const Work&, std::size_t, std::size_t>, bool>) {
                if (!work(index, thread)) return;
            } else {
                work(index, thread);
            }
        } else if constexpr (std::is_same_v<std::invoke_result_t<const Work&, std::size_t>, bool>) {
            if (!work(index)) return;
        } else {
            work(index);
        }
    }
}

}  // namespace parallel_detail

// Runs work for every part index in [0, parts) on up to `threads` threads,
// the caller's among them (thread 0; the helpers 1, 2, ...), never more
// threads than parts; returns once every part is done. Parts that a thread
// which could not start would have taken go to those that run. Gives how
// many threads ran.
template <typename Work>
std::size_t forEachPart(std::size_t parts, std::size_t threads, const Work& work) {
    std::atomic<std::size_t> next{0};
    const std::size_t most = threads < parts ? threads : parts;
    const std::size_t helpers = most == 0 ? 0 : most - 1;
    std::size_t ran = 1;
    runBesideHelpers(
        helpers, [&](std::size_t n) { parallel_detail::takeParts(next, parts, n, work); },
        [&](std::size_t started) {
            ran += started;
            parallel_detail::takeParts(next, parts, 0, work);
        });
    return ran;
}

// The same with the parts taken by up to `threads` helpers alone (numbered
// 1, 2, ...), while the caller runs here(started) beside them, writing out
// in order what they make; started may be 0, when no thread could start,
// and then no part is taken.
template <typename Work, typename Here>
void forEachPartBeside(std::size_t parts, std::size_t threads, const Work& work, const Here& here) {
    std::atomic<std::size_t> next{0};
    runBesideHelpers(
        threads < parts ? threads : parts,
        [&](std::size_t n) { parallel_detail::takeParts(next, parts, n, work); }, here);
}

// Writes a byte in every page of room over several cores: the page faults of
// fresh memory (some 3 us each, 5,000 for 20 MB) are then taken side by side
// rather than one after the other by the one thread that fills a table.
// Room under a megabyte is left as it is.
void touchPagesOverCores(void* room, std::size_t bytes);

// An allocator for a large table made by one thread and filled by several:
// its room is touched over the cores as it is taken (touchPagesOverCores).
template <typename T>
struct RoomTouchedOverCores {
    using value_type = T;
    RoomTouchedOverCores() = default;
    template <typename U>
    RoomTouchedOverCores(const RoomTouchedOverCores<U>&) {}
    T* allocate(std::size_t count) {
        T* room = std::allocator<T>().allocate(count);
        touchPagesOverCores(room, count * sizeof(T));
        return room;
    }
    void deallocate(T* room, std::size_t count) { std::allocator<T>().deallocate(room, count); }
    friend bool operator==(const RoomTouchedOverCores&, const RoomTouchedOverCores&) {
        return true;
    }
};

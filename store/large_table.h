#pragma once
// The one allocator of the tables that hold a whole log's entries (tens of
// megabytes: the merges' and the browser's): memory of its own mapping,
// marked for the kernel's huge pages, so that filling it costs a few dozen
// page faults instead of tens of thousands, and left unwritten when a vector
// grows into it, since every element is written next (the loaders' threads
// fill the slots, each its own, and nothing is written twice). Small tables
// come from the usual allocator.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <typename T>
struct LargeTableAllocator {
    using value_type = T;
    static constexpr std::size_t hugePage = std::size_t{2} << 20;

    LargeTableAllocator() = default;
    template <typename U>
    LargeTableAllocator(const LargeTableAllocator<U>&) {}

    static std::size_t mappedBytes(std::size_t n) {
        return (n * sizeof(T) + hugePage - 1) / hugePage * hugePage;
    }

    T* allocate(std::size_t n) {
        if (n * sizeof(T) < hugePage) return std::allocator<T>().allocate(n);
        const std::size_t bytes = mappedBytes(n);
        // A huge page must start on a 2 MiB boundary: a page more is mapped,
        // and what lies outside the aligned stretch given back.
        void* mapped = ::mmap(nullptr, bytes + hugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + hugePage - 1) / hugePage * hugePage;
        if (aligned > start) ::munmap(mapped, aligned - start);
        if (aligned + bytes < start + bytes + hugePage)
            ::munmap(reinterpret_cast<void*>(aligned + bytes), start + hugePage - aligned);
        ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
        return reinterpret_cast<T*>(aligned);
    }

    void deallocate(T* table, std::size_t n) {
        if (n * sizeof(T) < hugePage)
            std::allocator<T>().deallocate(table, n);
        else
            ::munmap(table, mappedBytes(n));
    }

    // Elements made with no value are left unwritten: each is written
    // before it is read. Only for plain records (an aggregate's or a
    // number's life begins with its storage).
    template <typename U>
    void construct(U*) noexcept {
        static_assert(std::is_aggregate_v<U> || std::is_trivially_default_constructible_v<U>);
        static_assert(std::is_trivially_destructible_v<U>);
    }
    template <typename U, typename... Values>
    void construct(U* at, Values&&... values) {
        ::new (static_cast<void*>(at)) U(std::forward<Values>(values)...);
    }
};

template <typename T, typename U>
bool operator==(const LargeTableAllocator<T>&, const LargeTableAllocator<U>&) {
    return true;
}

template <typename T>
using LargeTable = std::vector<T, LargeTableAllocator<T>>;

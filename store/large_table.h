#pragma once
// The one allocator of the tables that hold a whole log's entries (tens of
// megabytes: the merges' and the browser's). Slots are left unwritten when
// a vector grows into them, since every element is written next (the
// loaders' threads fill the slots, each its own, and nothing is written
// twice). The merges' tables are memory of their own mapping, marked for the
// kernel's huge pages, so that filling them costs a few dozen page faults
// instead of tens of thousands. The browser's is not: it is filled once,
// right after F1, and a huge page's first touch clears 2 MiB at once while
// the loader's threads wait (F1 to a browser of a million lines took twice
// as long). Small tables come from the usual allocator.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

enum class TablePages { huge, plain };

template <typename T, TablePages pages = TablePages::huge>
struct LargeTableAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = LargeTableAllocator<U, pages>;
    };
    static constexpr std::size_t hugePage = std::size_t{2} << 20;

    LargeTableAllocator() = default;
    template <typename U>
    LargeTableAllocator(const LargeTableAllocator<U, pages>&) {}

    static bool ownMapping(std::size_t n) {
        return pages == TablePages::huge && n * sizeof(T) >= hugePage;
    }

    static std::size_t mappedBytes(std::size_t n) {
        return (n * sizeof(T) + hugePage - 1) / hugePage * hugePage;
    }

    T* allocate(std::size_t n) {
        if (!ownMapping(n)) return std::allocator<T>().allocate(n);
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
        if (!ownMapping(n))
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

template <typename T, typename U, TablePages pages>
bool operator==(const LargeTableAllocator<T, pages>&, const LargeTableAllocator<U, pages>&) {
    return true;
}

template <typename T, TablePages pages = TablePages::huge>
using LargeTable = std::vector<T, LargeTableAllocator<T, pages>>;

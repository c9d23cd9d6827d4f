#pragma once
// The entries of two lists (a synced log's journals and the log) numbered by
// value: entries the same by sameEntry share a number, so that the two are
// compared by counts in arrays rather than in tables of their lines' text.
// Each list is put in date order (nearly so already, so that costs a walk)
// and the two are walked in step; within one minute entries are told apart
// by sameEntry.

#include <cstdint>
#include <vector>

#include "store/log_entry.h"
#include "store/real.h"

inline constexpr std::uint32_t noValue = UINT32_MAX;

struct EntryValues {
    std::vector<std::uint32_t> ofFirst;   // the value of each entry of the first list
    std::vector<std::uint32_t> ofSecond;  // and of the second
    std::uint32_t count = 0;              // the values, numbered from 0
    // The second list's entries in date order, with their keys, for the
    // value of an entry of neither list.
    std::vector<std::uint32_t> secondByKey;
    std::vector<Real> secondKeys;
};

void numberValues(const std::vector<const LogEntry*>& first,
                  const std::vector<const LogEntry*>& second, EntryValues& values);

// The value of entry among the second list's, noValue when none is the same.
std::uint32_t valueInSecond(const EntryValues& values, const std::vector<const LogEntry*>& second,
                            const LogEntry& entry);

// How many entries of each value a list holds.
std::vector<std::int64_t> valueCounts(const std::vector<std::uint32_t>& valuesOf,
                                      std::uint32_t count);

#pragma once
// Where recording puts an entry, for the merges, the import and the
// sessions alike (store/log_update.h), and for a synced log whose months
// cannot all be told (store/synced_order.h).

#include <cstddef>
#include <vector>

#include "store/log_entry.h"

// Where recording puts an entry: directly before the first entry whose
// ordering key is greater than its own, so after every entry of an equal
// key; a line whose month name is none of the twelve takes the month of the
// entry before it (before any, that of the entry being placed), as the
// recorder dates it (store/log_insert.h).
//
// Recording each of added in turn into log: the order of both, each an
// index in log or addedPlace | an index in added.
inline constexpr std::size_t addedPlace = std::size_t{1} << 63;
std::vector<std::size_t> placeAsRecorded(const std::vector<const LogEntry*>& log,
                                         const std::vector<const LogEntry*>& added);

#pragma once
// Where recording puts an entry, for the entries a merge or an import adds:
// directly before the first entry whose ordering key is greater than its own,
// so after every entry of an equal key. A line whose month name is none of
// the twelve takes the month of the entry before it (before any, that of the
// entry being placed), as the recorder dates it (store/log_insert.h).

#include <cstddef>
#include <vector>

#include "merge/merge_rule.h"
#include "store/log_entry.h"

// Recording each of added in turn into log: the order of both, each an index
// in log or theirsPlace | an index in added.
std::vector<std::size_t> placeAsRecorded(const std::vector<const LogEntry*>& log,
                                         const std::vector<const LogEntry*>& added);
// log with each of added recorded in turn, as values.
std::vector<LogEntry> recordedInTurn(const std::vector<LogEntry>& log,
                                     const std::vector<LogEntry>& added);

#pragma once
// The order of a synced log. Two machines that add entries of the same
// minute each put their own last, as recording does; folded into each
// other's logs they would then stand in two orders. So in a synced data
// directory entries stand in date order and, within one minute, in the
// order of their lines' text: every machine places every entry alike, and
// the logs come out byte for byte the same.

#include <string>
#include <vector>

#include "store/log_file.h"

// The text the order compares: the entry's line as the writer writes it.
std::string syncedText(const LogEntry& entry);

// Recording each of added into log: each goes before the first entry that
// is later, or of the same minute and of a greater text. A log with a month
// name none of the twelve is placed as recording places it
// (placeAsRecorded).
std::vector<const LogEntry*> placeInSyncedOrder(const std::vector<const LogEntry*>& log,
                                                const std::vector<const LogEntry*>& added);
// The entries of each minute put in the order of their text, the minutes
// left where they stand: a log as it was before it was synced, brought into
// the synced order.
void sortWithinMinutes(std::vector<LogEntry>& entries);
// Whether sortWithinMinutes would leave entries as they stand.
bool inSyncedOrderWithinMinutes(const std::vector<LogEntry>& entries);

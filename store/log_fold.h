#pragma once
// The other machines' changes folded into a synced log in one rewrite, as a
// recording's merge is made: the log read and checked over several cores,
// each added entry placed by one walk over the keys in the synced order
// (store/synced_order.h), and the replacement made of the old lines' bytes
// wherever the writer would write them the same, with only the new lines
// and the lines in another form written anew. Each part of the log is put
// together and written at its place by the threads; with no line to
// remove, while the later parts are still being read.

#include <cstdint>
#include <vector>

#include "store/config_file.h"
#include "store/file_rewrite.h"
#include "store/log_file.h"

// Rewrites the log of rewrite (its lock held, SORTFILE.DAT of settings beside
// it) without removed (each the last line of its value; one the log lacks
// removes nothing) and with added, each where the synced order puts it.
// False, with nothing written, when the log is not in date order or holds a
// month of no name: the caller places the entries one by one instead. A
// damaged line ends the program with 106, nothing written. removedCount gets
// how many lines went. partBytes sets the size of the parts read in
// parallel (0: the reader's own; tests cut small logs into many).
bool foldIntoLog(const Rewrite& rewrite, const RateSettings& settings,
                 const std::vector<LogEntry>& removed, const std::vector<const LogEntry*>& added,
                 int& removedCount, std::int64_t partBytes = 0);

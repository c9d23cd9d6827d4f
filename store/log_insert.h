#pragma once
// A recorded entry inserted into an existing log at its place in date order:
// the log is read and checked over several cores, the month's total worked
// out on the way, and the replacement made of the old lines' bytes as they
// stand wherever the writer would write them the same (copied over several
// cores, most while the rest of the log is still being read), with only the
// new line and the lines in another form written anew (store/log_pieces.h).

#include <cstdint>

#include "store/log_file.h"
#include "store/real.h"
#include "store/text_file.h"

// Writes the log open in log (which it closes) anew to sorted, just created,
// with newEntry before the first later line (after every line of an equal
// key), and sets monthTotal to the new entry's month and year, rounded to
// cents after every line. The bytes, the total, the errors and the order in
// which they are met are those of reading every line from the front and
// writing each with writeLogLine. partBytes sets the size of the parts read
// in parallel (0: the reader's own; tests cut small logs into many).
// In the synced order (store/synced_order.h) newEntry goes after the lines
// of its minute only as far as their text is not greater than its own.
void insertIntoLog(TextFile& log, TextFile& sorted, const LogEntry& newEntry, Real& monthTotal,
                   std::int64_t partBytes = 0, bool syncedOrder = false);

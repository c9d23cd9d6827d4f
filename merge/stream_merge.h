#pragma once
// The merge of three logs that stand in date order without a table of their
// entries: the keys are cut into stretches at lines of the largest log, each
// stretch found in every log by a binary search over its bytes, and the
// stretches walked in step (merge/merge_walk.h) on several cores as their
// lines are read, each log a side of the walk that reads a key at a time.
// What the merge keeps of ours' lines in the writer's form is kept as the
// byte ranges to copy (store/log_pieces.h).

#include <vector>

#include "merge/merge_rule.h"
#include "store/log_pieces.h"
#include "store/log_scan.h"

// Merges the logs open in the three views (whose parts it leaves unread)
// into merged, ours' bytes kept and the lines written anew, and gives the
// values whose counts changed on a side. False
// when a log is not in date order, holds a damaged line (a date that cannot
// be told too, store/entry_date.h) or a Ctrl-Z, or could not be read: nothing
// decided, for the caller to read the entries whole, which meets the damaged
// line. A failed read of a stretch's lines ends
// the program with its runtime error.
bool mergeInStretches(const LogView& ours, const LogView& base, const LogView& theirs,
                      LogPieces& merged, std::vector<EntryChange>& changes);

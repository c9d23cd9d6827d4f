#pragma once
// The log's careful line reader on its own, without the fast path for lines
// in the writer's own form that readLogLine tries first: for the check that
// the two read every line alike. The program reads through readLogLine.

#include "store/log_file.h"

// As readLogLine, field by field through the number reader on every line.
bool readLogLineCarefully(TextFile& file, LogEntry& entry);

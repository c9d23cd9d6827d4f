#pragma once
// The log's parts read as the program reads them, over the view's threads,
// each part's entries kept apart: for the tests and fuzz targets that compare
// them with a reading from the front.

#include <vector>

#include "store/log_file.h"
#include "store/log_scan.h"
#include "store/parallel.h"

// Reads every part of view to its end or its first failure, which stays
// noted in the part (partsInLog, firstFailedPart).
inline std::vector<std::vector<LogEntry>> entriesOfParts(LogView& view) {
    std::vector<std::vector<LogEntry>> found(view.parts.size());  // part by part
    forEachPart(view.parts.size(), view.threads, [&](std::size_t index) {
        LogEntry entry;
        while (readPartEntry(view.parts[index], entry)) found[index].push_back(entry);
    });
    return found;
}

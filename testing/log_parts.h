#pragma once
// The log's parts read as the program reads them, over the view's threads,
// each part's entries kept apart: for the tests and fuzz targets that compare
// them with a reading from the front.

#include <vector>

#include "store/log_file.h"
#include "store/log_scan.h"

struct PartsRead {
    LogView* view = nullptr;
    PartQueue queue;
    std::vector<std::vector<LogEntry>> found;  // part by part
};

inline void readPartsInto(PartsRead& reading) {
    for (std::size_t index; takePart(reading.queue, index);) {
        LogEntry entry;
        while (readPartEntry(reading.view->parts[index], entry))
            reading.found[index].push_back(entry);
    }
}

// Reads every part of view to its end or its first failure, which stays
// noted in the part (partsInLog, firstFailedPart).
inline std::vector<std::vector<LogEntry>> entriesOfParts(LogView& view) {
    PartsRead reading;
    reading.view = &view;
    reading.queue.count = view.parts.size();
    reading.found.resize(view.parts.size());
    runOnThreads(helperThreads(view, reading.queue.count),
                 [&](std::size_t) { readPartsInto(reading); });
    return std::move(reading.found);
}

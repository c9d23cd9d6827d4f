#include "store/log_file_merge.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "store/file_system.h"
#include "store/log_scan.h"
#include "store/text_file.h"

namespace {

void readEntries(std::string_view name, LogEntries& log) {
    LogView view;
    openLogView(view, name);
    readLogEntries(view, log, false);
    closeLogView(view);
}

// Bytes [from, to) of the log open in view, written on to out.
void copyBytes(const LogView& view, std::int64_t from, std::int64_t to, TextFile& out,
               std::string& room) {
    constexpr std::size_t piece = 1 << 20;
    room.resize(piece);
    while (from < to) {
        const std::size_t want = to - from < static_cast<std::int64_t>(piece)
                                     ? static_cast<std::size_t>(to - from)
                                     : piece;
        const long got = readAt(view.fd, room.data(), want, from);
        if (got < 0) failSystemCall(errno, "read", view.name, view.name);
        if (got == 0) failFileOperation(100, "read", view.name);  // cut short behind us
        writeText(out, std::string_view(room.data(), static_cast<std::size_t>(got)));
        from += got;
    }
}

// The merged entries written to out: a run of ours' lines that stand one
// after the other in the writer's form is copied whole, any other line is
// written anew.
void writeMerged(const LogView& oursView, const LogFileMerge& result, TextFile& out) {
    const std::vector<LogEntry>& ours = result.ours.entries;
    std::string room;
    std::int64_t runFrom = 0;
    std::int64_t runTo = 0;
    for (const LogEntry* entry : result.merge.merged) {
        const bool fromOurs =
            !ours.empty() && entry >= ours.data() && entry < ours.data() + ours.size();
        if (fromOurs) {
            const EntryLine& line =
                result.ours.lines[static_cast<std::size_t>(entry - ours.data())];
            if (line.writersForm) {
                if (line.start != runTo) {
                    copyBytes(oursView, runFrom, runTo, out, room);
                    runFrom = line.start;
                }
                runTo = line.start + line.length;
                continue;
            }
        }
        copyBytes(oursView, runFrom, runTo, out, room);
        runFrom = runTo = 0;
        writeLogLine(out, *entry);
    }
    copyBytes(oursView, runFrom, runTo, out, room);
}

std::string directoryPart(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? std::string_view()
                                                       : name.substr(0, slash + 1));
}

}  // namespace

void beginLogFileMerge(LogFileMerge& merge, std::string_view ours, std::string_view base,
                       std::string_view theirs) {
    beginRewrite(merge.rewrite, ours);
    openForReading(merge.oursFile, merge.rewrite);
    openLogView(merge.oursView, merge.oursFile);
    readLogEntries(merge.oursView, merge.ours, true);
    readEntries(base, merge.base);
    readEntries(theirs, merge.theirs);
    mergeEntries(merge.ours.entries, merge.base.entries, merge.theirs.entries, merge.merge);
}

void finishLogFileMerge(LogFileMerge& merge) {
    TextFile merged;
    createReplacement(merged, merge.rewrite, directoryPart(merge.rewrite.name) + "SORTFILE.DAT");
    writeMerged(merge.oursView, merge, merged);
    replaceFile(merged, merge.rewrite);
    closeLogView(merge.oursView);
    closeFile(merge.oursFile);
    endRewrite(merge.rewrite);
}

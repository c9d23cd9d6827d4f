#include "store/log_delete.h"

#include "store/config_file.h"
#include "store/data_files.h"
#include "store/text_file.h"

void addEntryToDelete(EntriesToDelete& entries, const LogEntry& entry) {
    ++entries.contents[entry];
    ++entries.count;
}

DeleteOutcome deleteLogEntries(EntriesToDelete entries, const std::string& dataDirectory) {
    RateSettings settings;
    settings.dataDirectory = dataDirectory;

    // The log is read again under the lock, as it now stands: lines recorded
    // since the entries were read stay, and each entry is found by its
    // content wherever it now is. Every kept line is written anew by the one
    // line writer; the log itself stays untouched until SORTFILE.DAT, whole
    // and on disk, is renamed over it.
    DeleteOutcome outcome;
    // Unless another copy deleted the whole log meanwhile.
    outcome.missing = entries.count;
    rewriteTextFile(
        logPath(settings), sortPath(settings), WhenMissing::leave,
        [&](const Rewrite&, TextFile& source, TextFile& temp) {
            LogEntry line;
            int deleted = 0;
            while (readLogLine(source, line)) {
                if (deleted < entries.count) {
                    auto found = entries.contents.find(line);
                    if (found != entries.contents.end() && found->second > 0) {
                        --found->second;
                        ++deleted;
                        continue;
                    }
                }
                writeLogLine(temp, line);
                ++outcome.kept;
            }
            outcome.missing = entries.count - deleted;
            // Nothing to keep: the unfinished SORTFILE.DAT goes
            // with the log.
            return outcome.kept > 0 ? Rewritten::replaced : Rewritten::erased;
        });
    return outcome;
}

#include "browser/delete_entries.h"

#include "browser/browser_screen.h"
#include "console/keyboard.h"
#include "store/config_file.h"
#include "store/log_file.h"
#include "store/text_file.h"

namespace {

// A log line that the table holds must still be there to be read back.
void readBack(TextFile& log, LogEntry& entry) {
    if (!readLogLine(log, entry)) failFileOperation(100, "readLogLine", log.name);
}

}  // namespace

int deleteSelectedEntries(const BrowserTable& table) {
    RateSettings settings;
    settings.dataDirectory = table.dataDirectory;
    const std::string log = logPath(settings);
    const std::string sort = sortPath(settings);

    int kept = 0;
    for (const BrowserEntry& entry : table.entries) {
        if (!entry.selected) ++kept;
    }

    if (kept == 0) {
        // Nothing to keep: no temporary file is made, and one left over from
        // an earlier failure goes too.
        eraseFile(log);
        if (fileExists(sort)) eraseFile(sort);
        return 0;
    }

    // Every kept line is read back from the log and written anew by the one
    // line writer; the log itself stays untouched until SORTFILE.DAT, whole
    // and on disk, is renamed over it. Should anything fail before that, the
    // unfinished SORTFILE.DAT goes and only the old log remains.
    TextFile source;
    openForReading(source, log);
    TextFile temp;
    createReplacement(temp, sort);
    LogEntry line;
    for (const BrowserEntry& entry : table.entries) {
        readBack(source, line);
        if (!entry.selected) writeLogLine(temp, line);
    }
    closeFile(source);
    replaceFile(temp, log);
    return kept;
}

bool confirmAndDelete(const BrowserTable& table, bool& done, bool& logChanged) {
    showPrompt(deletePrompt);
    int key = 0;
    do key = readKey();
    while (key != 'Y' && key != 'y' && key != 'N' && key != 'n');

    if (key == 'N' || key == 'n') {
        drawTotalLabel();
        return false;
    }
    if (deleteSelectedEntries(table) > 0) done = false;
    logChanged = true;
    return true;
}

#include "cli/entry_reader.h"

#include <cstdio>
#include <string_view>

#include "console/program_end.h"
#include "store/calendar.h"
#include "store/charges.h"
#include "store/config_file.h"
#include "store/data_files.h"
#include "store/file_names.h"
#include "store/log_entries.h"
#include "store/log_update.h"
#include "store/synced_log.h"

RateSettings subcommandRates() { return loadRateSettings(); }

void beginLogSession(LogSession& session, const RateSettings& settings, bool dryRun) {
    if (dryRun)
        beginDryRun(session, settings);
    else
        beginLogUpdate(session, settings);
}

bool openLogParts(LogView& view) {
    const RateSettings settings = subcommandRates();
    // A synced log with other machines' lines still to come in is read with
    // them, and nothing is written.
    if (openFoldedLogView(view, settings)) return true;
    std::string path = logPath(settings);
    TextFile log;
    if (!openIfPresent(log, path)) return false;
    openLogView(view, log);
    closeFile(log);
    return true;
}

void endAtProblem(const LogView& view, std::size_t index) {
    const LogPart& part = view.parts[index];
    if (part.failedError == 106)
        endAtDamagedLine(view.name, stoppedAtLine(view, index), faultText(part.fault),
                         part.fault.field);
    // A charge beyond 32-bit cents, or a failed read: as the reader from the
    // front ends. The part failed, so partsInLog ends the program at it at
    // the latest; were it to come back, the part's failure would be lost.
    partsInLog(view);
    runtimeError(part.failedError != 0 ? part.failedError : 100, "read " + view.name);
}

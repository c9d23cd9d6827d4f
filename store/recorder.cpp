#include "store/recorder.h"

#include "console/colors.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "store/charges.h"
#include "store/log_merge.h"
#include "store/text_file.h"

namespace {

// Two characters of the entry field as a number, each taken as a digit.
std::uint16_t digitPairValue(char tens, char units) {
    return static_cast<std::uint16_t>(10 * (tens - 48) + (units - 48));
}

}  // namespace

void recordLogEntry(const LogEntry& newEntry, const RateSettings& settings, Real& monthTotal) {
    // From before the log is read until its replacement is on disk, no other
    // copy of the program rewrites it.
    Rewrite rewrite;
    beginRewrite(rewrite, logPath(settings));
    TextFile sorted;
    if (rewrite.exists) {
        TextFile log;
        openForReading(log, rewrite);
        createReplacement(sorted, rewrite, sortPath(settings));
        mergeIntoLog(log, sorted, newEntry, monthTotal);
    } else {
        // Even the first line reaches the log only whole.
        createReplacement(sorted, rewrite, sortPath(settings));
        writeLogLine(sorted, newEntry);
        monthTotal = roundToCents(entryCharge(newEntry));
    }
    // The log is replaced only by a complete, flushed copy.
    replaceFile(sorted, rewrite);
    endRewrite(rewrite);
}

LogEntry makeLogEntry(const ClockStamp& stamp, int hours, int minutes, const RateSettings& rates) {
    LogEntry entry;
    entry.weekdayName = stamp.weekdayName;
    entry.monthName = stamp.monthName;
    entry.hour = stamp.hour;
    entry.minute = stamp.minute;
    entry.day = stamp.day;
    entry.year = stamp.year;
    entry.hoursOnLine = static_cast<std::uint16_t>(hours);
    entry.minutesOnLine = static_cast<std::uint16_t>(minutes);
    entry.hourlyRate = rates.hourlyRate;
    entry.surchargeRate = rates.surchargeRate;
    return entry;
}

void recordEntry(std::string_view timeEntry, const ClockStamp& stamp, Real& monthTotal) {
    char hoursText[2] = {timeEntry[0], timeEntry[1]};
    if (hoursText[0] == ' ' && hoursText[1] == ' ') hoursText[0] = hoursText[1] = '0';
    if (hoursText[0] == ' ') hoursText[0] = '0';
    const RateSettings settings = loadRateSettings();
    recordLogEntry(makeLogEntry(stamp, digitPairValue(hoursText[0], hoursText[1]),
                                digitPairValue(timeEntry[2], timeEntry[3]), settings),
                   settings, monthTotal);
    showSavedMessage();
}

int savedMessageColor(int write) {
    // Green from each 600th write, red again from each 1200th.
    return write / 600 % 2 == 1 ? color::lightGreen : color::lightRed;
}

void showSavedMessage() {
    setForeground(color::red);
    setBackground(color::blue);
    moveCursor(20, 18);
    writeText(std::string(41, ' '));
    // 2400 writes in all, shown a batch at a time so that the message stays
    // in view for about a second and a half.
    constexpr int writesPerPause = 40;
    constexpr int pauseMs = 25;
    for (int i = 1; i <= 2400; ++i) {
        moveCursor(26, 18);
        setForeground(savedMessageColor(i));
        writeText("TIME INFORMATION HAS BEEN SAVED");
        if (i % writesPerPause == 0) {
            presentScreen();
            pauseDisplay(pauseMs);
        }
    }
}

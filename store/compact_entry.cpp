/*
 * Copies a log entry field by field into the compact record and back. A name is cut to three
 * letters and padded with blanks, and its length is kept, so a shorter one comes back without the
 * padding.
 */
#include "store/compact_entry.h"

void setShortName(ShortName& name, std::string_view text) {
    const std::size_t length =
        text.size() < name.letters.size() ? text.size() : name.letters.size();
    // The blanks go in before the text: sameEntry compares these bytes too, so letters left over
    // from a longer name would make equal names differ.
    name.letters.fill(' ');
    text.copy(name.letters.data(), length);
    name.length = static_cast<std::uint8_t>(length);
}

CompactEntry compactEntryOf(const LogEntry& entry) {
    CompactEntry compact;
    compact.hour = entry.hour;
    compact.minute = entry.minute;
    setShortName(compact.weekdayName, entry.weekdayName);
    compact.day = entry.day;
    setShortName(compact.monthName, entry.monthName);
    compact.year = entry.year;
    compact.hoursOnLine = entry.hoursOnLine;
    compact.minutesOnLine = entry.minutesOnLine;
    compact.hourlyRate = entry.hourlyRate;
    compact.surchargeRate = entry.surchargeRate;
    return compact;
}

LogEntry entryFromCompact(const CompactEntry& compact) {
    LogEntry entry;
    entry.weekdayName = nameText(compact.weekdayName);
    entry.monthName = nameText(compact.monthName);
    entry.hour = compact.hour;
    entry.minute = compact.minute;
    entry.day = compact.day;
    entry.year = compact.year;
    entry.hoursOnLine = compact.hoursOnLine;
    entry.minutesOnLine = compact.minutesOnLine;
    entry.hourlyRate = compact.hourlyRate;
    entry.surchargeRate = compact.surchargeRate;
    return entry;
}

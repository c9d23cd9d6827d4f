#include "cli/journal_format.h"

void putJournalStart(TextOutput& out, const ExportSettings& settings) {
    // What hledger's check --strict and ledger's --pedantic want declared,
    // even with no entry to follow: the file still reads under both. The
    // commodity's format line is the form both take ("commodity
    // $1000.00" alone leaves "$" unknown to ledger), with the amounts'
    // own two decimals and no thousands separator.
    putText(out, "account ");
    putText(out, settings.account);
    if (settings.against != settings.account) {
        putText(out, "\naccount ");
        putText(out, settings.against);
    }
    putText(out, "\ncommodity $\n    format $1000.00\n\n");
}

char* putJournalEntry(char* at, const ExportSettings& settings, const LogEntry& entry, int month,
                      std::int32_t cents, bool) {
    at = putDate(at, entry.year, month, entry.day, '-');
    at = putTextAt(at, " * ");
    at = putPlainName(at, entry.weekdayName);
    *at++ = ' ';
    at = putClock(at, entry.hour, entry.minute);
    at = putTextAt(at, " on line ");
    at = putHoursAndMinutesAt(at, minutesOnLine(entry));
    at = putTextAt(at, "\n    ");
    at = putTextAt(at, settings.account);
    // Two blanks at least part an account from its amount.
    at = putTextAt(at, "  $");
    at = putCentsAt(at, cents);
    at = putTextAt(at, "\n    ");
    at = putTextAt(at, settings.against);
    return putTextAt(at, "\n\n");
}

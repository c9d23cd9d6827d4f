/*
 * Orders log entries by their chronological key and, where keys are equal, by the text of their
 * log lines, so that the order within a minute does not depend on which entry came first.
 * placeInSyncedOrder merges new entries into a log without moving the old ones against each other,
 * sortWithinMinutes reorders runs of equal keys, and inSyncedOrderWithinMinutes checks such runs.
 * An entry whose month name is not known has no key: the merge then falls back to the recorded
 * order, and the other two let it end a run.
 */
#include "store/data_files.h"
#include "store/synced_order.h"

#include <algorithm>

#include "store/calendar.h"
#include "store/charges.h"
#include "store/log_entry.h"
#include "store/recorded_order.h"

namespace {

bool monthsKnown(const std::vector<const LogEntry*>& entries) {
    for (const LogEntry* entry : entries)
        if (monthNumber(entry->monthName) == 0) return false;
    return true;
}

// Only for an entry whose month is known; the callers check that first.
Real keyOf(const LogEntry& entry) { return entryChronoKey(entry, monthNumber(entry.monthName)); }

}  // namespace

std::string syncedText(const LogEntry& entry) { return logLineText(entry); }

// The result points to the callers' own entries, which have to outlive it.
std::vector<const LogEntry*> placeInSyncedOrder(const std::vector<const LogEntry*>& log,
                                                const std::vector<const LogEntry*>& added) {
    if (added.empty()) return log;
    if (!monthsKnown(log) || !monthsKnown(added)) {
        std::vector<const LogEntry*> placed;
        placed.reserve(log.size() + added.size());
        // Each place is an index with a flag: with addedPlace set, the other bits count in added,
        // otherwise the number counts in log.
        for (std::size_t place : placeAsRecorded(log, added))
            placed.push_back(place & addedPlace ? added[place & ~addedPlace] : log[place]);
        return placed;
    }
    // Where the greatest key so far first reaches an added entry's key, the
    // entries of its minute follow; it goes after those of a text not greater.
    std::vector<Real> keys(log.size());
    // The greatest key up to each entry never falls, so it can be searched by halves even where
    // the log itself is out of order. Keys 5, 9, 7, 10 give 5, 9, 9, 10, and an added key 8 goes
    // before the 9.
    std::vector<Real> highest(log.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        keys[i] = keyOf(*log[i]);
        highest[i] = i == 0 || keys[i] > highest[i - 1] ? keys[i] : highest[i - 1];
    }
    struct Insertion {
        std::size_t before = 0;
        Real key = 0;
        std::string text;
        const LogEntry* entry = nullptr;
    };
    std::vector<Insertion> insertions;
    insertions.reserve(added.size());
    for (const LogEntry* entry : added) {
        Insertion insertion{0, keyOf(*entry), syncedText(*entry), entry};
        std::size_t at = static_cast<std::size_t>(
            std::lower_bound(highest.begin(), highest.end(), insertion.key) - highest.begin());
        // Compares the entry's own key, not the greatest so far, so it stops at the first entry of
        // another minute. Equal texts are passed too, which puts an added entry after its twin in
        // the log.
        while (at < log.size() && keys[at] == insertion.key && syncedText(*log[at]) <= insertion.text)
            ++at;
        insertion.before = at;
        insertions.push_back(std::move(insertion));
    }
    // Several entries may go before the same log entry; they follow one another by key, then text,
    // and full equals keep their order in added.
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion& a, const Insertion& b) {
                         if (a.before != b.before) return a.before < b.before;
                         if (a.key != b.key) return a.key < b.key;
                         return a.text < b.text;
                     });
    std::vector<const LogEntry*> placed;
    placed.reserve(log.size() + added.size());
    std::size_t next = 0;
    // Runs one step past the last entry, so that insertions at the end, or into an empty log, are
    // placed as well.
    for (std::size_t i = 0; i <= log.size(); ++i) {
        while (next < insertions.size() && insertions[next].before == i)
            placed.push_back(insertions[next++].entry);
        if (i < log.size()) placed.push_back(log[i]);
    }
    return placed;
}

// Only neighbours form a run: keys 5, 5, 7, 5 make the runs 5 5, 7 and 5, so no entry moves across
// another minute.
void sortWithinMinutes(std::vector<LogEntry>& entries) {
    for (std::size_t from = 0; from < entries.size();) {
        const int month = monthNumber(entries[from].monthName);
        // Starts one past from, so the loop moves on even for an entry of an unknown month, a run
        // by itself.
        std::size_t to = from + 1;
        if (month != 0) {
            const Real key = entryChronoKey(entries[from], month);
            while (to < entries.size() && monthNumber(entries[to].monthName) != 0 &&
                   keyOf(entries[to]) == key)
                ++to;
        }
        if (to - from > 1)
            std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(from),
                             entries.begin() + static_cast<std::ptrdiff_t>(to),
                             [](const LogEntry& a, const LogEntry& b) {
                                 return syncedText(a) < syncedText(b);
                             });
        from = to;
    }
}

// Comparing neighbours is enough, as order between each pair gives order in the whole run. No
// entries, or a single one, are in order.
bool inSyncedOrderWithinMinutes(const std::vector<LogEntry>& entries) {
    std::string before;
    std::string after;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const int month = monthNumber(entries[i].monthName);
        if (month == 0 || monthNumber(entries[i - 1].monthName) == 0 ||
            entryChronoKey(entries[i], month) != keyOf(entries[i - 1]))
            continue;
        // The two strings live outside the loop and are emptied here, so their memory is used
        // again for each pair.
        before.clear();
        after.clear();
        appendLogLine(before, entries[i - 1]);
        appendLogLine(after, entries[i]);
        // Only a smaller text breaks the order; equal lines may stand side by side.
        if (after < before) return false;
    }
    return true;
}

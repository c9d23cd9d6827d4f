/*
 * Decides when two log entries count as the same and, by that rule, which entries of a table a
 * list of removals takes out. Equality is tested from the stamp to the time on line to the rates.
 * The hash covers only fields compared exactly, so equal entries hash alike and the removal pass
 * can count them in a table.
 */
#include "store/log_entry.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "store/number_forms.h"

namespace {

// The rate as the writer writes it; a zero of either sign is written alike.
std::string_view rateForm(Real rate, char (&room)[24]) {
    if (rate == 0) rate = 0;
    return std::string_view(room, putExponentForm(room, rate));
}

}  // namespace

// 12.5 and 12.500000000001 differ as numbers but are both written 1.2500000000E+01, so they match.
// The text is made only when the numbers differ.
bool sameRate(Real a, Real b) {
    if (a == b) return true;
    char roomA[24];
    char roomB[24];
    return rateForm(a, roomA) == rateForm(b, roomB);
}

bool sameStamp(const LogEntry& a, const LogEntry& b) {
    return a.hour == b.hour && a.minute == b.minute && a.day == b.day && a.year == b.year &&
           a.weekdayName == b.weekdayName && a.monthName == b.monthName;
}

bool sameEntry(const LogEntry& a, const LogEntry& b) {
    return sameStamp(a, b) && a.hoursOnLine == b.hoursOnLine &&
           a.minutesOnLine == b.minutesOnLine && sameRate(a.hourlyRate, b.hourlyRate) &&
           sameRate(a.surchargeRate, b.surchargeRate);
}

std::size_t EntryHash::operator()(const LogEntry& entry) const {
    std::size_t hash = std::hash<std::string_view>{}(entry.weekdayName);
    auto mix = [&hash](std::size_t value) {
        hash ^= value + 0x9E3779B97F4A7C15u + (hash << 6) + (hash >> 2);
    };
    mix(std::hash<std::string_view>{}(entry.monthName));
    // Four 16-bit fields that share no bits: hour from bit 0, minute from 16, day from 32, year
    // from 48.
    mix(entry.hour | std::size_t{entry.minute} << 16 | std::size_t{entry.day} << 32 |
        std::size_t{entry.year} << 48);
    mix(entry.hoursOnLine | std::size_t{entry.minutesOnLine} << 16);
    return hash;
}

std::vector<char> lastEqualEntries(const std::vector<LogEntry>& entries,
                                   const std::vector<LogEntry>& removed) {
    std::vector<char> marked(entries.size(), 0);
    if (removed.empty()) return marked;
    std::unordered_map<const LogEntry*, std::size_t, EntryHash, SameEntry> left;
    // A bit for the time of day of each entry removed: most entries are
    // passed over by it, before their names are hashed.
    auto bit = [](const LogEntry& entry) {
        // 14:05 is minute 845 and gives bit 13, as 15:09 (909) does: a clear bit rules an entry
        // out, a set one still needs the table.
        return std::uint64_t{1} << ((entry.hour * 60u + entry.minute) % 64u);
    };
    std::uint64_t times = 0;
    for (const LogEntry& entry : removed) {
        ++left[&entry];
        times |= bit(entry);
    }
    // Runs from the end so that later equals go first: A removed twice from A B A A marks the last
    // two.
    for (std::size_t i = entries.size(); i-- > 0;) {
        if ((times & bit(entries[i])) == 0) continue;
        auto found = left.find(&entries[i]);
        if (found == left.end() || found->second == 0) continue;
        --found->second;
        marked[i] = 1;
    }
    return marked;
}

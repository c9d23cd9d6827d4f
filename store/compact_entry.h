#pragma once
// An entry as the tables that hold a whole log keep it (the browser's, the
// merges'): no strings, 40 bytes, so a log of a million lines costs a million
// small records and owns no memory elsewhere.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "store/log_entry.h"
#include "store/real.h"

// A name of up to three letters held in place, blanks after it.
struct ShortName {
    std::array<char, 3> letters{};
    std::uint8_t length = 0;
};

// Keeps the first three characters of text.
void setShortName(ShortName& name, std::string_view text);
inline std::string_view nameText(const ShortName& name) {
    return std::string_view(name.letters.data(), name.length);
}

struct CompactEntry {
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    ShortName weekdayName;
    std::uint16_t day = 0;
    ShortName monthName;
    std::uint16_t year = 0;
    std::uint16_t hoursOnLine = 0;
    std::uint16_t minutesOnLine = 0;
    // In room the rates' alignment leaves anyway: the browser's mark of an
    // entry chosen; the merges leave it be.
    bool selected = false;
    Real hourlyRate = 0;
    Real surchargeRate = 0;
};

// The entry's fields before the mark: its numbers and names, blanks and all,
// compared as bytes.
inline constexpr std::size_t compactFieldBytes = offsetof(CompactEntry, selected);

// The reader's names are three characters at most, so nothing is lost.
CompactEntry compactEntryOf(const LogEntry& entry);
LogEntry entryFromCompact(const CompactEntry& entry);

// sameEntry on the compact form.
inline bool sameEntry(const CompactEntry& a, const CompactEntry& b) {
    return std::memcmp(&a, &b, compactFieldBytes) == 0 && sameRate(a.hourlyRate, b.hourlyRate) &&
           sameRate(a.surchargeRate, b.surchargeRate);
}

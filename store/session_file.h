#pragma once
// MARLEK.ON: the sessions open in the data directory, one a line ending in
// CR LF, three words parted by a blank:
//     ppp0 2026-11-28T21:15:40+01:00 87bd75c9-d9e2-4814-ad17-d4598957e941
// the session's name ("-" for the unnamed one), its start as local time with
// the offset from UTC, and the boot it was opened in (the kernel's boot id).
// A fourth word, a number of minutes, marks a session whose stop was begun
// and cut short: the entries of those minutes from its start may or may not
// be in the log yet, and the next start or stop finishes the recording. No
// open session, no file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/clock_stamp.h"
#include "store/text_file.h"

// The longest session a stop records: from 1900 it still ends before 9999,
// so every entry's stamp is a year the log holds.
inline constexpr std::int64_t longestSessionMinutes = 999999999;

struct SessionLine {
    std::string id;          // empty: the unnamed session
    std::int64_t start = 0;  // seconds since the epoch
    int offset = 0;          // of the local time written, seconds east of UTC
    std::string boot;
    std::int64_t closingMinutes = -1;  // 0 or more: a stop cut short
};

// Every line of the file open in file, which it closes, blank lines passed
// over. A damaged line ends the program with 106, naming the line and the
// field: "marlek: MARLEK.ON line 2: not a time in the start field".
std::vector<SessionLine> readSessionLines(TextFile& file);
// One line, CR LF at its end.
void writeSessionLine(TextFile& file, const SessionLine& line);

// A session's name: one word of at most 64 letters, digits and ". _ - + @",
// starting with a letter or a digit (an interface, a connection's name).
bool goodSessionName(std::string_view name);

// at as local time with the given offset: "2026-11-28T21:15:40+01:00".
std::string sessionTimeText(std::int64_t at, int offset);
// The same form read back; false for anything else.
bool parseSessionTime(std::string_view text, std::int64_t& at, int& offset);
// The offset from UTC of the local time at at, in seconds.
int localOffset(std::int64_t at);
// The local date and time of at, to the minute, with its names.
ClockStamp localStamp(std::int64_t at);
// The instant of a local date and time (its seconds 0); in an hour the
// clocks go back twice, the first.
std::int64_t instantOf(const ClockStamp& stamp);

// The id of the boot the machine is in, from
// /proc/sys/kernel/random/boot_id; "-" where the kernel tells none, and then
// no session is ever taken for one of an earlier boot.
std::string currentBoot();

#include "cli/entry_rows.h"

#include <gtest/gtest.h>

#include "testing/example_log_entries.h"

namespace {

// add keeps the browser's column, the blank before the hour; a message or a
// sign takes the row without it.
TEST(EntryRows, RowsWithAndWithoutTheBrowsersColumn) {
    const LogEntry entry = logEntryOf({});
    EXPECT_EQ(browsedRow(entry), " 02:05p   FRI 03 JAN 92   01:30   $  19.20");
    EXPECT_EQ(entryRow(entry), "02:05p   FRI 03 JAN 92   01:30   $  19.20");
    std::string rows = "earlier\n";
    putChangeRow(rows, "- ", logEntryOf({.hour = 9, .hoursOnLine = 0, .minutesOnLine = 5}));
    EXPECT_EQ(rows, "earlier\n- 09:05a   FRI 03 JAN 92   00:05   $   1.07\n");
}

// Each conflict is a line: the base's entry, then every correction of both
// sides with its side's label, commas between them.
TEST(EntryRows, ConflictLines) {
    EntryConflict twoWays;
    twoWays.base = logEntryOf({});
    twoWays.ours = {logEntryOf({.minutesOnLine = 31}), logEntryOf({.minutesOnLine = 32})};
    twoWays.theirs = {logEntryOf({.hoursOnLine = 2})};
    EntryConflict oneEach;
    oneEach.base = logEntryOf({.weekday = "SAT", .day = 4});
    oneEach.ours = {logEntryOf({.weekday = "SAT", .day = 4, .hoursOnLine = 0})};
    oneEach.theirs = {logEntryOf({.weekday = "SAT", .day = 4, .hoursOnLine = 3})};
    EXPECT_EQ(conflictLines({twoWays, oneEach}, "the log", "w.DAT"),
              "marlek: conflict: \"02:05p   FRI 03 JAN 92   01:30   $  19.20\" corrected two ways, "
              "both kept: \"02:05p   FRI 03 JAN 92   01:31   $  19.41\" (the log), "
              "\"02:05p   FRI 03 JAN 92   01:32   $  19.63\" (the log), "
              "\"02:05p   FRI 03 JAN 92   02:30   $  32.00\" (w.DAT)\n"
              "marlek: conflict: \"02:05p   SAT 04 JAN 92   01:30   $  19.20\" corrected two ways, "
              "both kept: \"02:05p   SAT 04 JAN 92   00:30   $   6.40\" (the log), "
              "\"02:05p   SAT 04 JAN 92   03:30   $  44.80\" (w.DAT)\n");
    EXPECT_EQ(conflictLines({}, "ours", "theirs"), "");
}

}  // namespace

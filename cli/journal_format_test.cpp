#include "cli/journal_format.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/format_cases.h"

namespace {

// The declarations that strict readers want come first, with no entry too.
TEST(LogExport, Journal) {
    const std::string declarations = "account expenses:online\n"
                                     "account liabilities:service\n"
                                     "commodity $\n"
                                     "    format $1000.00\n"
                                     "\n";
    EXPECT_EQ(exported("journal", {}), declarations);
    EXPECT_EQ(exported("journal", {exampleExports[0], exampleExports[2]}),
              declarations +
              "1992-01-03 * FRI 14:05 on line 1:30\n"
              "    expenses:online  $19.20\n"
              "    liabilities:service\n"
              "\n"
              "2026-12-31 * THU 23:00 on line 2:15\n"
              "    expenses:online  $28.80\n"
              "    liabilities:service\n"
              "\n");
    EXPECT_EQ(exported("journal", {{exampleExports[0].entry, 1, -5}}, "assets:isp account", "income"),
              "account assets:isp account\n"
              "account income\n"
              "commodity $\n"
              "    format $1000.00\n"
              "\n"
              "1992-01-03 * FRI 14:05 on line 1:30\n"
              "    assets:isp account  $-0.05\n"
              "    income\n"
              "\n");
    // One account on both sides is declared once.
    EXPECT_EQ(exported("journal", {}, "e", "e"), "account e\ncommodity $\n    format $1000.00\n\n");
    // A name damaged by hand: what would break the line becomes '?', a byte
    // past ASCII the code page 437 character the screen shows (0xe9 is Θ,
    // 0x80 Ç).
    EXPECT_EQ(exported("journal", {{entryAt("\xe9\x01Y", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              declarations +
              "1992-01-03 * \u0398?Y 01:02 on line 0:05\n"
              "    expenses:online  $1.07\n"
              "    liabilities:service\n"
              "\n");
    EXPECT_EQ(exported("timeclock", {{entryAt("S\x80\x7f", "JAN", 1992, 3, 1, 2, 0, 5), 1, 107}}),
              "i 1992/01/03 01:02:00 online:service  S\u00c7? 0:05\no 1992/01/03 01:07:00 online:service\n");
}

}  // namespace

/*
 * Checks the format lists built into usage text from tables of rows. A put function fills a
 * UsageText, builtUsage turns it into a string, and each test compares that with the exact layout.
 * The two row types show that putFormatList takes rows with or without a columns member.
 */
#include "cli/usage_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct Listed {
    std::string_view name;
    std::string_view about;
    // Left empty, the row shows its words alone; otherwise the column names follow them, joined by
    // commas.
    std::span<const std::string_view> columns = {};
};

struct Plain {
    std::string_view name;
    std::string_view about;
};

constexpr std::string_view columns[] = {"date", "time", "weekday", "hours", "minutes",
                                        "hourly_rate", "surcharge_rate", "cost"};

constexpr Listed listed[] = {
    {"csv", "a header line, then one line an entry:", columns},
    {"timeclock", "an i and an o line an entry, for hledger"},
    // Words that end exactly by the last column, then one that does not fit.
    {"long", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bb c"},
};

constexpr Plain plain[] = {
    {"one", "alone"},
    {"csv", ""},
    {"json", "told together, the rows before without words of their own"},
};

constexpr void putListed(UsageText& text) {
    putUsage(text, "--format ");
    putRowNames(text, listed, "|");
    putUsage(text, "\n");
    putFormatList(text, listed);
}

constexpr void putPlain(UsageText& text) { putFormatList(text, plain); }

TEST(UsageText, FormatsAreListedFromTheirRows) {
    // The constexpr variable makes the compiler build the text, so putListed must stay usable in
    // constant expressions.
    constexpr std::string_view text = builtUsage<putListed>();
    EXPECT_EQ(std::string(text),
              "--format csv|timeclock|long\n"
              "  csv        a header line, then one line an entry: date, time, weekday,\n"
              "             hours, minutes, hourly_rate, surcharge_rate, cost\n"
              "  timeclock  an i and an o line an entry, for hledger\n"
              "  long       aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bb\n"
              "             c\n");
    // The newline is not counted in the width. The text must end in one, since npos + 1 would wrap
    // at to 0.
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        EXPECT_LE(end - at, usageWidth) << text.substr(at, end - at);
    }
}

TEST(UsageText, RowsWithoutWordsAreNamedWithTheNext) {
    EXPECT_EQ(std::string(builtUsage<putPlain>()),
              "  one        alone\n"
              "  csv, json  told together, the rows before without words of their own\n");
}

}  // namespace

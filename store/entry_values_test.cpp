#include "store/entry_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "store/log_file.h"
#include "testing/example_log_entries.h"

namespace {

// 3 January 1992 at 14:05 plus `later` minutes, `minutes` on line.
LogEntry at(int later, int minutes, Real rate = 12.5) {
    return logEntryOf({.hour = 14 + (5 + later) / 60, .minute = (5 + later) % 60, .hoursOnLine = 0,
                       .minutesOnLine = minutes, .hourlyRate = rate});
}

std::vector<const LogEntry*> pointersTo(const std::vector<LogEntry>& entries) {
    std::vector<const LogEntry*> pointers;
    for (const LogEntry& entry : entries) pointers.push_back(&entry);
    return pointers;
}

// Two entries share a value exactly when the writer writes them alike.
void expectValuesByText(const std::vector<LogEntry>& first, const std::vector<LogEntry>& second) {
    EntryValues values;
    numberValues(pointersTo(first), pointersTo(second), values);
    std::vector<std::pair<std::string, std::uint32_t>> all;
    for (std::size_t i = 0; i < first.size(); ++i) all.emplace_back(logLineText(first[i]), values.ofFirst[i]);
    for (std::size_t i = 0; i < second.size(); ++i) all.emplace_back(logLineText(second[i]), values.ofSecond[i]);
    for (const auto& [text, value] : all) ASSERT_LT(value, values.count) << text;
    for (const auto& [textA, valueA] : all)
        for (const auto& [textB, valueB] : all)
            EXPECT_EQ(textA == textB, valueA == valueB) << textA << " / " << textB;
    for (const LogEntry& entry : first) {
        std::uint32_t expected = noValue;
        for (std::size_t i = 0; i < second.size(); ++i)
            if (logLineText(second[i]) == logLineText(entry)) expected = values.ofSecond[i];
        EXPECT_EQ(valueInSecond(values, pointersTo(second), entry), expected) << logLineText(entry);
    }
}

TEST(EntryValues, EntriesWrittenAlikeShareAValueWhereverTheyStand) {
    // In order, the same minute with other times on line, out of order (a
    // clock put back), and a rate that differs below what the writer writes.
    expectValuesByText({at(0, 30), at(0, 45), at(1, 5), at(2, 5)},
                       {at(0, 45), at(1, 5), at(1, 5), at(0, 30), at(3, 1)});
    expectValuesByText({at(5, 1), at(4, 1), at(3, 1), at(2, 1), at(1, 1), at(0, 1)},
                       {at(0, 1), at(2, 1), at(4, 1), at(6, 1)});
    expectValuesByText({at(0, 30, 12.5), at(0, 30, 12.5 + 1e-13), at(0, 30, 12.6)},
                       {at(0, 30, 12.5 + 1e-13), at(0, 30, 12.6 + 1e-13)});
    expectValuesByText({}, {at(0, 1), at(0, 1)});
    expectValuesByText({at(0, 1)}, {});
}

TEST(EntryValues, ManyEntriesOfOneMinuteAndMonthsNotNamed) {
    std::vector<LogEntry> first;
    std::vector<LogEntry> second;
    for (int i = 0; i < 100; ++i) first.push_back(at(0, i % 40));
    for (int i = 0; i < 70; ++i) second.push_back(at(0, (i * 7) % 50));
    // A month name that is none of the twelve still has its own value.
    LogEntry odd = at(0, 3);
    odd.monthName = "XYZ";
    first.push_back(odd);
    second.push_back(odd);
    odd.weekdayName = "ABC";
    second.push_back(odd);
    expectValuesByText(first, second);
}

TEST(EntryValues, LongListsWalkedInStretchesNumberEachValueOnce) {
    // Long enough to be walked over the cores in stretches; one of the
    // lists with a stretch out of date order.
    std::vector<LogEntry> first;
    std::vector<LogEntry> second;
    for (int i = 0; i < 300000; ++i) first.push_back(at(i / 3, i % 5));
    for (int i = 0; i < 200000; ++i) second.push_back(at(i / 2, i % 7));
    std::reverse(second.begin() + 1000, second.begin() + 5000);
    EntryValues values;
    numberValues(pointersTo(first), pointersTo(second), values);
    std::map<std::string, std::uint32_t> valueOfText;
    std::map<std::uint32_t, std::string> textOfValue;
    auto expectOne = [&](const LogEntry& entry, std::uint32_t value) {
        const std::string text = logLineText(entry);
        ASSERT_LT(value, values.count);
        auto [byText, newText] = valueOfText.emplace(text, value);
        auto [byValue, newValue] = textOfValue.emplace(value, text);
        ASSERT_EQ(byText->second, value) << text;
        ASSERT_EQ(byValue->second, text) << value;
    };
    for (std::size_t i = 0; i < first.size(); ++i) expectOne(first[i], values.ofFirst[i]);
    for (std::size_t i = 0; i < second.size(); ++i) expectOne(second[i], values.ofSecond[i]);
    EXPECT_EQ(textOfValue.size(), values.count);
}

}  // namespace

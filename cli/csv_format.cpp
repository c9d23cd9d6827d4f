/*
 * Turns log entries into CSV lines and reads such text back into entries. For writing, putCsvStart
 * puts the header into the output and putCsvEntry puts one entry's line at a bare pointer. For
 * reading, readCsv splits and unquotes a line with csvFields, checks its columns in order and
 * stops at the first fault with a line number and a message. The header and its check both come
 * from csvColumns, but putCsvEntry and readCsv hold the column order in their own code too, so the
 * three must change together.
 */
#include "cli/csv_format.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "console/code_page.h"

namespace {

// The header line, without its line end.
std::string csvHeader() {
    std::string header;
    for (const std::string_view column : csvColumns) {
        if (!header.empty()) header += ',';
        header += column;
    }
    return header;
}

// The fields of one line as RFC 4180 has them: commas part them; a field in
// double quotes may hold commas and doubled quotes. False for a quote left
// open, or text after a closing one.
bool csvFields(std::string_view line, std::vector<std::string>& fields, std::size_t& count) {
    // The vector is kept from line to line to reuse its strings and never shrinks, so count, not
    // fields.size(), tells how many fields this line has. After a header of 8 fields, a line of 7
    // leaves size 8 and count 7, with an old string in the last place.
    count = 0;
    std::size_t at = 0;
    for (;;) {
        if (fields.size() == count) fields.emplace_back();
        std::string& field = fields[count++];
        field.clear();
        // A quote opens a quoted field only as the field's first character; further in, as in
        // FR"I, it is kept as plain text.
        if (at < line.size() && line[at] == '"') {
            ++at;
            for (;;) {
                if (at == line.size()) return false;
                if (line[at] == '"') {
                    // Two quotes inside a quoted field stand for one: "a""b" gives a"b. The bound
                    // on at + 1 matters where the closing quote ends the line.
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += line[at++];
            }
            if (at < line.size() && line[at] != ',') return false;
        } else {
            // With no comma left, find gives npos, the largest size_t, so min takes the field to
            // the end of the line.
            const std::size_t end = std::min(line.find(',', at), line.size());
            field.assign(line.substr(at, end - at));
            at = end;
        }
        // The end is tested before the comma is stepped over, so a comma at the very end brings
        // one more round and an empty last field: "a," has two fields.
        if (at == line.size()) return true;
        ++at;  // the comma
    }
}

// A number as the export writes rates and costs: "12.50", "-0.30", "0.001";
// a sign, digits, a point and digits, nothing else.
bool decimalValue(std::string_view text, Real& value) {
    // The shape is checked before the value is read, since from_chars would also take "inf" and
    // "nan". "-0.30" parts into "0" and "30"; "12" has no point and passes with "0" as its second
    // piece; ".5" and "5." leave a piece empty and are refused, and so is "1.2.3", whose second
    // piece holds a point.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view part =
        point == std::string_view::npos ? std::string_view("0") : digits.substr(point + 1);
    for (std::string_view piece : {whole, part}) {
        if (piece.empty()) return false;
        for (char c : piece)
            if (!isDigit(c)) return false;
    }
    // The whole text is read here, minus sign included. from_chars heeds no locale, so the point
    // is the decimal sign everywhere, and a number too large for the type comes back as an error.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

void putCsvStart(TextOutput& out, const ExportSettings&) {
    putText(out, csvHeader());
    putText(out, "\r\n");
}

// Returns the place after the CR LF, where the next line can go. Nothing here knows the buffer's
// end: the caller must have room for the whole line, with a weekday name that may grow by quotes
// and by UTF-8 bytes.
char* putCsvEntry(char* at, const ExportSettings&, const LogEntry& entry, int month,
                  std::int32_t cents, bool) {
    at = putDate(at, entry.year, month, entry.day, '-');
    *at++ = ',';
    at = putClock(at, entry.hour, entry.minute);
    *at++ = ',';
    at = putCsvField(at, entry.weekdayName);
    *at++ = ',';
    at = putIntegerAt(at, entry.hoursOnLine);
    *at++ = ',';
    at = putIntegerAt(at, entry.minutesOnLine);
    *at++ = ',';
    at = putRateAt(at, entry.hourlyRate);
    *at++ = ',';
    at = putRateAt(at, entry.surchargeRate);
    *at++ = ',';
    at = putCentsAt(at, cents);
    return putTextAt(at, "\r\n");
}

// Entries are added to result as their lines pass, so after false it may still hold those from
// before the fault; the caller must go by the return value.
bool readCsv(std::string& input, const RateSettings&, ImportedEntries& result,
             ImportProblem& problem) {
    constexpr std::size_t columns = std::size(csvColumns);
    // The mark has to go before the split: left on, it would become part of the first column's
    // name, and a quote after it would not open a field.
    Lines lines{withoutByteOrderMark(input)};
    std::string_view line;
    std::vector<std::string> fields;
    std::size_t count = 0;
    bool headed = false;
    std::string weekday;
    while (nextLine(lines, line)) {
        if (line.empty()) continue;
        if (!csvFields(line, fields, count))
            return failAt(problem, lines.number, "a quote out of place");
        if (!headed) {
            // The count is compared first, so that the loop never looks at fields this line does
            // not have.
            bool same = count == columns;
            for (std::size_t i = 0; same && i < columns; ++i) same = fields[i] == csvColumns[i];
            if (!same)
                return failAt(problem, lines.number,
                              "not the header of marlek's CSV export (" + csvHeader() + ")");
            headed = true;
            continue;
        }
        if (count != columns)
            return failAt(problem, lines.number,
                          std::to_string(count) + (count == 1 ? " field" : " fields") +
                              " where the export has " + std::to_string(columns));
        CivilTime t;
        if (const char* bad = exportDate(fields[0], t))
            return failAt(problem, lines.number, inField(bad, csvColumns[0], fields[0]));
        if (const char* bad = exportClock(fields[1], t))
            return failAt(problem, lines.number, inField(bad, csvColumns[1], fields[1]));
        // The name is turned into code page 437 before it is judged, so a Θ, two bytes in UTF-8,
        // is one character here as in the log. A character the code page lacks, such as the euro
        // sign, is refused.
        if (!cp437FromUtf8(fields[2], weekday) || !goodWeekdayName(weekday))
            return failAt(problem, lines.number,
                          inField("not a name of three characters", csvColumns[2], fields[2]));
        int hours = 0, minutes = 0;
        if (!digitsValue(fields[3], hours, 9) || hours > 99)
            return failAt(problem, lines.number, inField("not 0 to 99", csvColumns[3], fields[3]));
        // Up to 99 and not 59, as the log can hold minutes past the hour: 1 hour and 75 minutes is
        // read as it stands.
        if (!digitsValue(fields[4], minutes, 9) || minutes > 99)
            return failAt(problem, lines.number, inField("not 0 to 99", csvColumns[4], fields[4]));
        LogEntry entry;
        Real cost = 0;
        if (!decimalValue(fields[5], entry.hourlyRate))
            return failAt(problem, lines.number, inField("not a rate", csvColumns[5], fields[5]));
        if (!decimalValue(fields[6], entry.surchargeRate))
            return failAt(problem, lines.number, inField("not a rate", csvColumns[6], fields[6]));
        // The cost must be a number, but it is not kept or compared with the rates; the entry
        // carries the rates and the time.
        if (!decimalValue(fields[7], cost))
            return failAt(problem, lines.number,
                          inField("not an amount", csvColumns[7], fields[7]));
        setStamp(entry, t);
        entry.weekdayName = weekday;
        entry.hoursOnLine = static_cast<std::uint16_t>(hours);
        entry.minutesOnLine = static_cast<std::uint16_t>(minutes);
        // Fields that pass one by one can still make an entry that is refused as a whole, so this
        // check needs the stamp, name, times and rates all set.
        if (const char* bad = exportedEntryProblem(entry))
            return failAt(problem, lines.number, bad);
        result.entries.push_back(std::move(entry));
    }
    // No single line is at fault, hence number 0. Text of blank lines alone ends here too.
    if (!headed) return failAt(problem, 0, "empty, not even the header of marlek's CSV export");
    return true;
}

#include "store/browser_row.h"

#include <charconv>

#include "store/charges.h"
#include "store/number_forms.h"

namespace {

// n right-aligned in width columns, as integerForm gives it; width 1 gives
// the plain digits. Put straight into the row: the browser and the import
// make a row for every entry they show.
void putNumber(std::string& row, int n, int width) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) row += ' ';
    row.append(digits, static_cast<std::size_t>(end - digits));
}

void putZeroPaddedPair(std::string& row, int n) {
    if (n < 10) row += '0';
    putNumber(row, n, n < 10 ? 1 : 2);
}

void putHour(std::string& row, int hour) {
    if (hour == 0) {
        row += " 12";
    } else if (hour <= 9) {
        row += " 0";
        putNumber(row, hour, 1);
    } else if (hour <= 12) {
        row += ' ';
        putNumber(row, hour, 2);
    } else if (hour <= 21) {
        row += " 0";
        putNumber(row, hour - 12, 1);
    } else {
        row += ' ';
        putNumber(row, hour - 12, 2);
    }
}

void putYear(std::string& row, std::uint16_t year) {
    // The subtraction wraps as the year's own 16-bit type does, so a year
    // before 1900 gives a long meaningless number rather than a sign.
    if (year < 2000) {
        putNumber(row, static_cast<std::uint16_t>(year - 1900), 2);
    } else if (year <= 2009) {
        row += '0';
        putNumber(row, year - 2000, 1);
    } else {
        putNumber(row, year - 2000, 2);
    }
}

}  // namespace

std::string browserRow(const BrowserRowFields& fields) {
    std::string row;
    row.reserve(48);
    putHour(row, fields.hour);
    row += ':';
    putZeroPaddedPair(row, fields.minute);
    row += fields.hour >= 12 ? "p   " : "a   ";
    row += fields.weekdayName;
    row += ' ';
    putZeroPaddedPair(row, fields.day);
    row += ' ';
    row += fields.monthName;
    row += ' ';
    putYear(row, fields.year);
    row += "   ";
    putZeroPaddedPair(row, fields.hoursOnLine);
    row += ':';
    putZeroPaddedPair(row, fields.minutesOnLine);
    row += "   $";
    row += moneyForm(fields.cost);
    row += ' ';
    return row;
}

std::string browserRow(const LogEntry& entry) {
    BrowserRowFields fields;
    fields.hour = entry.hour;
    fields.minute = entry.minute;
    fields.weekdayName = std::string_view(entry.weekdayName).substr(0, 3);
    fields.day = entry.day;
    fields.monthName = std::string_view(entry.monthName).substr(0, 3);
    fields.year = entry.year;
    fields.hoursOnLine = entry.hoursOnLine;
    fields.minutesOnLine = entry.minutesOnLine;
    // Rounded to cents as a whole number first, as the browser's table does.
    fields.cost = entryCents(entry) / Real{100};
    return browserRow(fields);
}

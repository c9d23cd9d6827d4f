#include "store/entry_line.h"

#include "store/charges.h"
#include "store/number_forms.h"

namespace {

// n right-aligned in width columns; width 1 gives the plain digits.
std::string digits(int n, int width) { return integerForm(n, width); }

std::string zeroPaddedPair(int n) { return n < 10 ? "0" + digits(n, 1) : digits(n, 2); }

std::string hourText(int hour) {
    if (hour == 0) return " 12";
    if (hour <= 9) return " 0" + digits(hour, 1);
    if (hour <= 12) return " " + digits(hour, 2);
    if (hour <= 21) return " 0" + digits(hour - 12, 1);
    return " " + digits(hour - 12, 2);
}

std::string yearText(std::uint16_t year) {
    // The subtraction wraps as the year's own 16-bit type does, so a year
    // before 1900 gives a long meaningless number rather than a sign.
    if (year < 2000) return digits(static_cast<std::uint16_t>(year - 1900), 2);
    if (year <= 2009) return "0" + digits(year - 2000, 1);
    return digits(year - 2000, 2);
}

}  // namespace

std::string entryLine(const EntryLineFields& fields) {
    std::string row;
    row.reserve(43);
    row += hourText(fields.hour);
    row += fields.minute < 10 ? ":0" + digits(fields.minute, 1) : ":" + digits(fields.minute, 2);
    row += fields.hour >= 12 ? "p  " : "a  ";
    row += ' ';
    row += fields.weekdayName;
    row += ' ';
    row += zeroPaddedPair(fields.day) + " ";
    row += fields.monthName;
    row += ' ';
    row += yearText(fields.year) + "   ";
    row += zeroPaddedPair(fields.hoursOnLine) + ":";
    row += zeroPaddedPair(fields.minutesOnLine) + "   ";
    row += "$" + moneyForm(fields.cost) + " ";
    return row;
}

std::string entryLine(const LogEntry& entry) {
    EntryLineFields fields;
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
    return entryLine(fields);
}

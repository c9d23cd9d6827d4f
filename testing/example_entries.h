#pragma once
// Example log entries written as readable values instead of hand-typed
// lines: a case names only what it is about, and the rest stays at the
// defaults, Friday 3 January 1992 at 14:05, 1 hour 30 on line at the default
// rates of 12.50 an hour and 0.30 a call:
//   logLineOf({.day = 2, .hour = 9, .minute = 0, .hoursOnLine = 0})
// Header-only and free of the program's code, for unit tests, end-to-end
// tests and benchmarks alike.

#include <cstdio>
#include <string>

struct ExampleEntry {
    std::string weekday = "FRI";
    int day = 3;
    std::string month = "JAN";
    int year = 1992;
    int hour = 14;
    int minute = 5;
    int hoursOnLine = 1;
    int minutesOnLine = 30;
    double hourlyRate = 12.5;
    double surchargeRate = 0.3;
};

// A rate as the writer writes it: a blank or the sign, one digit, ten
// decimals and a two-digit exponent (" 1.2500000000E+01").
inline std::string rateWordOf(double rate) {
    char word[32];
    std::snprintf(word, sizeof word, "% .10E", rate);
    return word;
}

// The entry's line in the writer's own form, CR LF included:
// "FRIJAN14 5 3 1992 1 30  1.2500000000E+01  3.0000000000E-01\r\n".
inline std::string logLineOf(const ExampleEntry& e) {
    return e.weekday + e.month + std::to_string(e.hour) + " " + std::to_string(e.minute) + " " +
           std::to_string(e.day) + " " + std::to_string(e.year) + " " +
           std::to_string(e.hoursOnLine) + " " + std::to_string(e.minutesOnLine) + " " +
           rateWordOf(e.hourlyRate) + " " + rateWordOf(e.surchargeRate) + "\r\n";
}

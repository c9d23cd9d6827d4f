#pragma once
// Billing months: a plan whose month starts on a given day runs from that day
// to the day before it in the next month. In a month too short for the day
// (the 31st in April, the 29th in a February of 28 days) its last day starts
// the month instead, so the months follow one another without a gap.

#include <cstdint>

#include "store/calendar.h"

// Calendar months are billing months that start on the 1st.
inline constexpr int calendarMonthStart = 1;
// --month-starts takes a day of 1 to 31.
inline bool goodMonthStart(int day) { return day >= 1 && day <= 31; }

struct BillingMonth {
    CalendarDate first;
    CalendarDate last;
    std::int64_t firstDay = 0;  // calendarDay of first
    std::int64_t lastDay = 0;   // calendarDay of last
};

// 28 to 31.
inline int daysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return 29;
    return days[(month - 1) % 12];
}
// The day of (year, month) on which a billing month that starts on startDay
// begins: startDay, or the month's last day when it has fewer days.
inline int billingStartIn(int year, int month, int startDay) {
    const int days = daysInMonth(year, month);
    return startDay < days ? startDay : days;
}
// The billing month that holds the date.
BillingMonth billingMonthOf(const CalendarDate& date, int startDay);
// The billing month after month.
BillingMonth nextBillingMonth(const BillingMonth& month, int startDay);
// Its days, the first and last included.
inline std::int64_t daysOf(const BillingMonth& month) { return month.lastDay - month.firstDay + 1; }

// The first day of the billing month of the date, as year * 10000 + month *
// 100 + day: the key the report groups by, whatever the day, in one step.
inline int billingMonthKey(int year, int month, int day, int startDay) {
    const int start = billingStartIn(year, month, startDay);
    if (day >= start) return year * 10000 + month * 100 + start;
    if (month == 1) return (year - 1) * 10000 + 1200 + billingStartIn(year - 1, 12, startDay);
    return year * 10000 + (month - 1) * 100 + billingStartIn(year, month - 1, startDay);
}

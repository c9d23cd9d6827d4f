/*
 * Finds the billing month that holds a date by way of its packed key, and puts the month's last
 * day just before the next month's start, so that neighbours meet.
 */
#include "store/billing_month.h"

namespace {

BillingMonth monthFrom(int year, int month, int startDay) {
    BillingMonth billing;
    billing.first = {year, month, billingStartIn(year, month, startDay)};
    billing.firstDay = calendarDay(year, month, billing.first.day);
    const int nextYear = month == 12 ? year + 1 : year;
    const int nextMonth = month == 12 ? 1 : month + 1;
    billing.lastDay =
        calendarDay(nextYear, nextMonth, billingStartIn(nextYear, nextMonth, startDay)) - 1;
    billing.last = dateOfCalendarDay(billing.lastDay);
    return billing;
}

}  // namespace

BillingMonth billingMonthOf(const CalendarDate& date, int startDay) {
    const int key = billingMonthKey(date.year, date.month, date.day, startDay);
    // The key 20261214 gives 2026 and 12; monthFrom works the day out again from startDay.
    return monthFrom(key / 10000, key / 100 % 100, startDay);
}

BillingMonth nextBillingMonth(const BillingMonth& month, int startDay) {
    return billingMonthOf(dateOfCalendarDay(month.lastDay + 1), startDay);
}

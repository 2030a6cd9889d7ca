// Calendar conversion of OSTime (ticks since 2000-01-01 00:00:00).
#include "platform/os/os_internal.h"

namespace {
constexpr s64 kSecPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
s64 daysFromCivil(s64 y, int m, int d) {
    // Counts years from March, so the leap day falls at the end and January and February belong to
    // the year before.
    y -= m <= 2;
    // Division truncates toward zero, so the - 399 makes negative years round down: year -1 lands
    // in era -1 with yoe 399.
    const s64 era = (y >= 0 ? y : y - 399) / 400;
    const s64 yoe = y - era * 400;
    const s64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const s64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(s64 z, int* y, int* m, int* d) {
    z += 719468;
    const s64 era = (z >= 0 ? z : z - 146096) / 146097;
    const s64 doe = z - era * 146097;
    // Takes out the leap days before dividing, so the last day of an era (146096) gives year 399,
    // not 400.
    const s64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const s64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const s64 mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

// January 2000 counts as month 10 of 1999: era 4, yoe 399, doy 306, doe 146037, which gives 10957.
const s64 kEpochDays = daysFromCivil(2000, 1, 1);
} // namespace

void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td) {
    s64 secs = ticks / OS_TIMER_CLOCK;
    s64 rest = ticks % OS_TIMER_CLOCK;
    // Times before 2000 leave a negative remainder, so a second is borrowed; the day is borrowed
    // likewise below. Tick -1 becomes 1999-12-31 23:59:59.
    if (rest < 0) {
        rest += OS_TIMER_CLOCK;
        secs -= 1;
    }
    s64 days = secs / kSecPerDay;
    s64 sod = secs % kSecPerDay;
    if (sod < 0) {
        sod += kSecPerDay;
        days -= 1;
    }
    int y, m, d;
    civilFromDays(days + kEpochDays, &y, &m, &d);
    td->year = y;
    td->mon = m - 1;
    td->mday = d;
    td->hour = static_cast<int>(sod / 3600);
    td->min = static_cast<int>(sod / 60 % 60);
    td->sec = static_cast<int>(sod % 60);
    s64 wd = (days + kEpochDays + 4) % 7;  // 1970-01-01 was a Thursday
    td->wday = static_cast<int>(wd < 0 ? wd + 7 : wd);
    td->yday = static_cast<int>(days + kEpochDays - daysFromCivil(y, 1, 1));
    // Equals rest * 1000000 / OS_TIMER_CLOCK with 125000 divided out of both factors, keeping the
    // product small.
    s64 us = rest * 8 / (OS_TIMER_CLOCK / 125000);
    td->msec = static_cast<int>(us / 1000);
    td->usec = static_cast<int>(us % 1000);
}

OSTime OSCalendarTimeToTicks(const OSCalendarTime* td) {
    // Months outside 0-11 carry into the year.
    s64 y = td->year + td->mon / 12;
    int mon = td->mon % 12;
    // Month -1 becomes December of the year before.
    if (mon < 0) {
        mon += 12;
        y -= 1;
    }
    // Counts from the first of the month, so mday may overrun: January 32 is February 1, and day 0
    // is the last day of the previous month.
    s64 days = daysFromCivil(y, mon + 1, 1) + td->mday - 1 - kEpochDays;
    s64 secs = days * kSecPerDay + td->hour * 3600LL + td->min * 60LL + td->sec;
    return secs * OS_TIMER_CLOCK + OSMillisecondsToTicks(td->msec) + OSMicrosecondsToTicks(td->usec);
}

/*
 * Works on file times as plain integers, with no system conversion call. A time is cut into whole
 * seconds, then into a day count and the seconds within the day, and integer arithmetic turns the
 * day count into a calendar date. The formatter takes a separate route for 0, reading the system
 * clock, so that result is in local time while other values are shown as stored.
 */
#include "install/file_date.h"
#include <stdio.h>
#include <time.h>
#ifdef _WIN32
#include <windows.h>
#endif

static const uint64_t SAME_TIME_SPAN = 600000000ull;  // 60 s in 100-ns units
static const uint64_t UNITS_PER_SECOND = 10000000ull;
static const int64_t DAYS_1601_TO_1970 = 134774;

// The smaller value is subtracted from the larger because an unsigned difference would otherwise
// wrap to a huge number. A gap of 599999999 units gives 0, one of 600000000 gives 1 or -1.
int compareFileTimes(uint64_t a, uint64_t b) {
    if (a >= b) return a - b >= SAME_TIME_SPAN ? 1 : 0;
    return b - a >= SAME_TIME_SPAN ? -1 : 0;
}

struct CalendarTime {
    unsigned year, month, day, hour, minute, second;
};

// Proleptic Gregorian date of a day count from 1970-01-01, by 400-year eras.
static void dateFromDays(int64_t days, CalendarTime* out) {
    days += 719468;  // shift the epoch to 0000-03-01
    // The offset for negative counts makes the division round down: -1 gives era -1 and dayOfEra
    // 146096.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    // The corrections take out leap days, so the last day of a leap year stays in it: 1460 gives
    // 1459 / 365 = 3.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Day 30 gives 152 / 153 = 0 (31 March), day 31 gives 157 / 153 = 1 (1 April).
    int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 = March
    out->day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    out->month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // Counted years start in March, so January and February belong to the next calendar year.
    out->year = static_cast<unsigned>(yearOfEra + era * 400 + (out->month <= 2 ? 1 : 0));
}

static void calendarFromFileTime(uint64_t t, CalendarTime* out) {
    uint64_t seconds = t / UNITS_PER_SECOND;
    dateFromDays(static_cast<int64_t>(seconds / 86400) - DAYS_1601_TO_1970, out);
    unsigned inDay = static_cast<unsigned>(seconds % 86400);
    out->hour = inDay / 3600;
    out->minute = inDay / 60 % 60;
    out->second = inDay % 60;
}

// On Windows the clock and time zone of the system: the C runtime's localtime follows
// a TZ variable instead when one is set.
static void currentLocalTime(CalendarTime* out) {
#ifdef _WIN32
    SYSTEMTIME now;
    GetLocalTime(&now);
    *out = CalendarTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
#else
    time_t now = time(nullptr);
    const struct tm* local = localtime(&now);
    if (!local) {
        // Here 0 is converted as a time and gives 1 January 1601.
        calendarFromFileTime(0, out);
        return;
    }
    out->year = static_cast<unsigned>(local->tm_year + 1900);
    out->month = static_cast<unsigned>(local->tm_mon + 1);
    out->day = static_cast<unsigned>(local->tm_mday);
    out->hour = static_cast<unsigned>(local->tm_hour);
    out->minute = static_cast<unsigned>(local->tm_min);
    out->second = static_cast<unsigned>(local->tm_sec);
#endif
}

void formatFileDate(uint64_t t, char (&text)[FILE_DATE_CAPACITY]) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    CalendarTime c;
    if (t == 0)
        currentLocalTime(&c);
    else
        calendarFromFileTime(t, &c);
    const char* month = c.month >= 1 && c.month <= 12 ? months[c.month - 1] : "";
    snprintf(text, sizeof text, "%02u %s %04u %02u:%02u:%02u", c.day, month, c.year, c.hour,
             c.minute, c.second);
}

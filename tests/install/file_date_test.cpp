/*
 * Checks how file times are turned into text and how two of them are compared. Times are FILETIME
 * values, counted from 1601, and most expected dates are given as Unix seconds added to
 * UNIX_EPOCH. Both functions treat 0 specially: the formatter puts in the current date, the
 * comparison takes it as older than any file.
 */
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include "install/file_date.h"

namespace {

// A FILETIME counts steps of 100 ns, so one second is 10,000,000 of them.
const uint64_t SECOND = 10000000ull;
// 1970-01-01 00:00:00 UTC as a FILETIME.
const uint64_t UNIX_EPOCH = 116444736000000000ull;

std::string dateOf(uint64_t t) {
    char text[FILE_DATE_CAPACITY];
    formatFileDate(t, text);
    return text;
}

TEST(FormatFileDate, CalendarDatesWithoutTimeZone) {
    const struct {
        uint64_t time;
        const char* text;
    } cases[] = {
        {1, "01 Jan 1601 00:00:00"},
        {UNIX_EPOCH, "01 Jan 1970 00:00:00"},
        {UNIX_EPOCH + 1289860376ull * SECOND, "15 Nov 2010 22:32:56"},
        {UNIX_EPOCH + 951782400ull * SECOND, "29 Feb 2000 00:00:00"},      // leap day of a 400-year
        {UNIX_EPOCH + 946684799ull * SECOND + SECOND - 1, "31 Dec 1999 23:59:59"},  // fraction cut
        {UNIX_EPOCH + 4107542400ull * SECOND, "01 Mar 2100 00:00:00"},     // 2100 has no 29 Feb
        {UNIX_EPOCH + 1709164800ull * SECOND, "29 Feb 2024 00:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, dateOf(c.time)) << c.time;
}

TEST(FormatFileDate, ZeroGivesTheCurrentDateInTheSameForm) {
    std::string now = dateOf(0);
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d)")))
        << now;
}

TEST(FormatFileDate, LargestFileTimeFitsTheBuffer) {
    std::string text = dateOf(UINT64_MAX);
    // This time lies more than 58,000 years after 1601, where a year has five digits. Staying
    // below the capacity leaves room for the closing NUL.
    EXPECT_LT(text.size(), static_cast<size_t>(FILE_DATE_CAPACITY));
}

TEST(CompareFileTimes, SixtySecondsMakeADifference) {
    // The limit is 600,000,000 units: one unit less still counts as equal, exactly that many
    // decides, in either direction.
    const uint64_t base = UNIX_EPOCH + 1000 * SECOND;
    const struct {
        uint64_t a, b;
        int expected;
    } cases[] = {
        {base, base, 0},
        {base + 59 * SECOND, base, 0},
        {base + 60 * SECOND - 1, base, 0},
        {base + 60 * SECOND, base, 1},
        {base, base + 59 * SECOND, 0},
        {base, base + 60 * SECOND, -1},
        {0, base, -1},           // an entry without a time is older than any file
        {UINT64_MAX, 0, 1},      // no overflow in the difference
        {0, UINT64_MAX, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, compareFileTimes(c.a, c.b)) << c.a << " " << c.b;
}

}  // namespace

// The formatter behind snprintf in the Windows programs (the runtime DLL's, behind the
// toolchain's wrapper): the formats the programs use come out as C99 says, a text too long
// for its buffer is cut and terminated, nothing is written past the buffer, and the result
// is the full length, so that callers see the cut.
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace {

int throughVsnprintf(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out, size, format, args);
    va_end(args);
    return n;
}

struct Case {
    const char* what;
    size_t size;  // given to the formatter
    const char* expected;
    int length;  // of the whole text
    int (*print)(char* out, size_t size);
};

const Case cases[] = {
    {"unsigned, padded", 32, "3.07 MB", 7, [](char* o, size_t s) { return snprintf(o, s, "%u.%02u %s", 3u, 7u, "MB"); }},
    {"date fields", 32, "05 Mar 2004 09:07:00", 20,
     [](char* o, size_t s) { return snprintf(o, s, "%02u %s %04u %02u:%02u:%02u", 5u, "Mar", 2004u, 9u, 7u, 0u); }},
    {"signed", 32, "-1 (?)", 6, [](char* o, size_t s) { return snprintf(o, s, "%d (%s)", -1, "?"); }},
    {"unsigned long", 32, "4294967295:", 11, [](char* o, size_t s) { return snprintf(o, s, "%lu:", 4294967295ul); }},
    {"character", 32, "Space on C:", 11, [](char* o, size_t s) { return snprintf(o, s, "Space on %c:", 'C'); }},
    {"counted string", 32, "abc", 3, [](char* o, size_t s) { return snprintf(o, s, "%.*s", 3, "abcdef"); }},
    {"percent and quotes", 32, "\"a.exe\" \"%1\"", 12,
     [](char* o, size_t s) { return snprintf(o, s, "\"%s\" \"%%1\"", "a.exe"); }},
    {"fits with its terminator", 8, "1234567", 7, [](char* o, size_t s) { return snprintf(o, s, "%s", "1234567"); }},
    {"one too long", 8, "1234567", 8, [](char* o, size_t s) { return snprintf(o, s, "%s", "12345678"); }},
    {"far too long", 8, "HKCR\\ab", 19, [](char* o, size_t s) { return snprintf(o, s, "HKCR\\%s\\%s", "abc", "shell\\open"); }},
    {"number cut", 4, "429", 10, [](char* o, size_t s) { return snprintf(o, s, "%u", 4294967295u); }},
    {"room for the terminator only", 1, "", 5, [](char* o, size_t s) { return snprintf(o, s, "%s", "abcde"); }},
    {"through vsnprintf", 6, "?Type", 7, [](char* o, size_t s) { return throughVsnprintf(o, s, "?Type%d", 12); }},
    {"through vsnprintf, one too long", 4, "abc", 4, [](char* o, size_t s) { return throughVsnprintf(o, s, "%s", "abcd"); }},
};

TEST(BoundedFormat, CutsTerminatesAndGivesTheFullLength) {
    for (const Case& c : cases) {
        char room[48];
        memset(room, '#', sizeof room - 1);
        room[sizeof room - 1] = '\0';  // a formatter that fails to terminate still shows a text
        int n = c.print(room, c.size);
        EXPECT_EQ(c.length, n) << c.what;
        EXPECT_STREQ(c.expected, room) << c.what;
        for (size_t i = c.size; i < sizeof room - 1; i++) ASSERT_EQ('#', room[i]) << c.what << " at " << i;
    }
}

// Asking for the length alone writes nothing.
TEST(BoundedFormat, NoRoomGivesTheLength) {
    char room[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(9, snprintf(room, 0, "%s-%u", "abc", 12345u));
    EXPECT_EQ(0, memcmp(room, "####", 4));
}

}  // namespace

#include "common/ascii_case.h"
#include <gtest/gtest.h>
#include <locale.h>

namespace {

// Only A to Z fold: names with bytes above 127 match as Windows' ANSI names do,
// whatever locale the host tool runs in.
TEST(AsciiCase, FoldsTheAsciiLettersAloneInAnyLocale) {
    setlocale(LC_ALL, "C.UTF-8");
    const struct {
        const char* a;
        const char* b;
        int order;  // sign of the comparison
    } cases[] = {
        {"JOV_UI.EXE", "jov_ui.exe", 0},
        {"?MainExe", "?MAINEXE", 0},
        {"\xC4nderung", "\xE4nderung", -1},  // A and a with diaeresis in Windows-1252 differ
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"Z", "[", 1},  // the order is that of the folded bytes: 'z' lies above '['
        {"", "", 0},
    };
    for (const auto& c : cases) {
        int got = compareIgnoringCase(c.a, c.b);
        EXPECT_EQ(c.order, (got > 0) - (got < 0)) << c.a << " / " << c.b;
        int back = compareIgnoringCase(c.b, c.a);
        EXPECT_EQ(-c.order, (back > 0) - (back < 0)) << c.b << " / " << c.a;
    }
    EXPECT_EQ(0, compareIgnoringCaseN("/LOG=x", "/log=y", 5));
    EXPECT_NE(0, compareIgnoringCaseN("/LOG=x", "/log=y", 6));
    EXPECT_EQ(0, compareIgnoringCaseN("ab", "AB", 10));  // stops at the end of both
    setlocale(LC_ALL, "C");
}

}  // namespace

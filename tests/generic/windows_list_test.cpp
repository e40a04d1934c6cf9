// The ?Windows list turned into the masks the locations page applies.
#include <gtest/gtest.h>
#include "app/windows_version.h"
#include "generic/generic_settings.h"

namespace {

TEST(WindowsList, AcceptsTheNamedVersionsOnly) {
    struct Case {
        const char* list;
        uint32_t system;
        bool accepted;
    };
    const Case cases[] = {
        {"XP Vista 7", OS_WINXP, true},        {"XP Vista 7", OS_WIN7, true},
        {"XP Vista 7", OS_WIN2000, false},     {"XP Vista 7", OS_NT_OTHER, false},
        {"xp, vista,7", OS_VISTA, true},       {"NT", OS_NT_OTHER, true},
        {"NT", OS_NT4, true},                  {"NT", OS_WIN98, false},
        {"95 98 Me", OS_WINME, true},          {"95 98 Me", OS_WIN9X, false},
        {"9x", OS_WIN9X, true},                {"7", OS_WINXP, false},
    };
    for (const Case& c : cases) {
        uint32_t supported = 0, excluded = 0;
        char unknown[16] = "";
        ASSERT_EQ(0, parseWindowsList(c.list, &supported, &excluded, unknown, sizeof unknown)) << c.list;
        EXPECT_EQ(c.accepted, !isIncompatible(c.system, supported, excluded)) << c.list << " " << c.system;
    }
}

TEST(WindowsList, NamesTheWordItDoesNotKnow) {
    uint32_t supported = 0, excluded = 0;
    char unknown[4] = "";
    EXPECT_EQ(1, parseWindowsList("XP Windows10", &supported, &excluded, unknown, sizeof unknown));
    EXPECT_STREQ("Win", unknown);  // cut to its buffer
}

}  // namespace

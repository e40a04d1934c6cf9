/*
 * Checks how a raw version record becomes a code, a version and a name, and how that code decides
 * whether the setup may run. The decoder's code feeds two separate rules: isIncompatible compares
 * it with two masks, and lacksAdminRights combines it with the script's demand and the result of a
 * write test. The tests use fixed records and codes, so they do not depend on the Windows they run
 * on.
 */
#include "app/windows_version.h"
#include <gtest/gtest.h>

namespace {

TEST(WindowsVersion, DecodesEachFamily) {
    const struct {
        VersionRecord record;
        uint32_t code, major, minor, build;
        const char* name;
    } cases[] = {
        {{1, 0, 0, 0x040003B5}, OS_WIN95, 4, 0, 949, "Windows 95"},
        {{1, 0, 0, 0x040A08AE}, OS_WIN98, 4, 10, 2222, "Windows 98"},
        {{1, 0, 0, 0x04590BB8}, OS_WIN98, 4, 89, 3000, "Windows 98"},
        {{1, 0, 0, 0x045A0BB8}, OS_WINME, 4, 90, 3000, "Windows Me"},
        {{1, 0, 0, 0x05000000}, OS_WIN9X, 5, 0, 0, "Windows 9x"},
        {{2, 3, 51, 1057}, OS_NT3, 3, 51, 1057, "Windows NT3.x"},
        {{2, 4, 0, 1381}, OS_NT4, 4, 0, 1381, "Windows NT4.x"},
        {{2, 5, 0, 2195}, OS_WIN2000, 5, 0, 2195, "Windows 2000"},
        {{2, 5, 1, 2600}, OS_WINXP, 5, 1, 2600, "Windows XP"},
        {{2, 5, 2, 3790}, OS_WINXP, 5, 2, 3790, "Windows XP"},
        {{2, 6, 0, 6002}, OS_VISTA, 6, 0, 6002, "Windows Vista"},
        {{2, 6, 1, 7601}, OS_WIN7, 6, 1, 7601, "Windows 7"},
        {{2, 6, 2, 9200}, OS_NT_OTHER, 6, 2, 9200, "Windows NTx"},
        {{2, 10, 0, 19045}, OS_NT_OTHER, 10, 0, 19045, "Windows NTx"},
        {{3, 7, 8, 9}, OS_UNKNOWN, 7, 8, 9, "Unknown Win32"},
    };
    // In the platform 1 rows the version is packed into the build number: 0x040A08AE is major 4,
    // minor 0x0A = 10 and build 0x08AE = 2222. In the platform 2 rows the fields are taken as they
    // stand.
    for (const auto& c : cases) {
        WindowsVersion v = decodeWindowsVersion(c.record);
        EXPECT_EQ(c.code, v.code) << c.name;
        EXPECT_EQ(c.major, v.major) << c.name;
        EXPECT_EQ(c.minor, v.minor) << c.name;
        EXPECT_EQ(c.build, v.build) << c.name;
        EXPECT_STREQ(c.name, windowsVersionName(v.code));
    }
    // A code without a name gives "Unknown", which differs from the "Unknown Win32" of OS_UNKNOWN.
    EXPECT_STREQ("Unknown", windowsVersionName(0x4000));
}

// The demo product's masks: every NT version but NT 3.x and 4.x.
const uint32_t supported = 0xFF00, excluded = 0x300;

TEST(WindowsVersion, CompatibilityRule) {
    const struct {
        uint32_t code;
        bool refused;
    } cases[] = {
        {OS_WIN95, true},   {OS_WIN98, true},  {OS_WINME, true},     {OS_WIN9X, true},
        {OS_NT3, true},     {OS_NT4, true},    {OS_WIN2000, false},  {OS_WINXP, false},
        {OS_VISTA, false},  {OS_WIN7, false},  {OS_NT_OTHER, true},  {OS_UNKNOWN, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.refused, isIncompatible(c.code, supported, excluded)) << c.code;
    // With 16 bits supported and none excluded, Windows 98 passes, though the demo product's masks
    // refuse it.
    EXPECT_FALSE(isIncompatible(OS_WIN98, 0xFFFF, 0));  // the masks before the script sets them
}

TEST(WindowsVersion, AdministratorRule) {
    const struct {
        uint32_t code, requireAdmin;
        int canWrite;
        bool lacking;
    } cases[] = {
        {OS_WINXP, 1, 0, true},
        {OS_WINXP, 1, 1, false},
        {OS_WINXP, 0, 0, false},
        {OS_WINXP, 2, 0, false},  // only bit 0 asks for the rights
        {OS_WIN7, 3, 0, true},
        {OS_WIN98, 1, 0, false},  // the 95 family has no administrators
        {OS_NT_OTHER, 1, 0, true},
    };
    // Rights are lacking when three things meet: the system is of the NT family, bit 0 of
    // requireAdmin is set, and the write test failed. The value 3 has bit 0 set and 2 does not.
    for (const auto& c : cases)
        EXPECT_EQ(c.lacking, lacksAdminRights(c.code, c.requireAdmin, c.canWrite)) << c.code;
}

}  // namespace

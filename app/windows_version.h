// Windows version codes, their names and the rules that refuse a system.
#pragma once
#include <stdint.h>

enum {
    OS_WIN95 = 1, OS_WIN98 = 2, OS_WINME = 4, OS_WIN9X = 0xFF,
    OS_NT3 = 0x100, OS_NT4 = 0x200, OS_WIN2000 = 0x400, OS_WINXP = 0x800,
    OS_VISTA = 0x1000, OS_WIN7 = 0x2000, OS_NT_OTHER = 0xFF00, OS_NT_FAMILY = 0xFF00,
    OS_UNKNOWN = 0xFFFFFFFFu,
};

enum { PLATFORM_WIN95_FAMILY = 1, PLATFORM_NT = 2 };

// The fields of the system's version record that the detection reads.
struct VersionRecord {
    uint32_t platformId;
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
};

struct WindowsVersion {
    uint32_t code;
    uint32_t major, minor, build;
};

WindowsVersion decodeWindowsVersion(const VersionRecord& record);
const char* windowsVersionName(uint32_t code);

// True when the product may not be installed on this version.
bool isIncompatible(uint32_t osType, uint32_t supportedMask, uint32_t excludedMask);
// True when the product needs administrator rights that the user lacks.
bool lacksAdminRights(uint32_t osType, uint32_t requireAdmin, int canWriteMachineSoftware);

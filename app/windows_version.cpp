/*
 * Maps a raw version record to one OS code plus plain numbers, and applies the refusal rules to
 * such codes. The codes are bit masks: a known release has one bit, while the catch-all codes fill
 * a whole family's byte or more. The rules therefore test for shared bits, and the name lookup
 * compares whole values.
 */
#include "app/windows_version.h"

WindowsVersion decodeWindowsVersion(const VersionRecord& r) {
    WindowsVersion v;
    if (r.platformId == PLATFORM_WIN95_FAMILY) {
        // This family keeps its numbers in the build field.
        v.major = r.buildNumber >> 24;
        v.minor = (r.buildNumber >> 16) & 0xFF;
        v.build = r.buildNumber & 0xFFFF;
        if (v.major != 4)
            v.code = OS_WIN9X;
        else if (v.minor < 10)
            v.code = OS_WIN95;
        else if (v.minor < 90)
            v.code = OS_WIN98;
        else
            v.code = OS_WINME;
        return v;
    }
    v.major = r.majorVersion;
    v.minor = r.minorVersion;
    v.build = r.buildNumber;
    if (r.platformId != PLATFORM_NT) {
        v.code = OS_UNKNOWN;
        return v;
    }
    switch (v.major) {
    case 3: v.code = OS_NT3; break;
    case 4: v.code = OS_NT4; break;
    // Any minor but 0 counts as XP, so 5.2 does too.
    case 5: v.code = v.minor == 0 ? OS_WIN2000 : OS_WINXP; break;
    // From 6.2 on, the code is OS_NT_OTHER.
    case 6: v.code = v.minor == 0 ? OS_VISTA : v.minor == 1 ? OS_WIN7 : OS_NT_OTHER; break;
    default: v.code = OS_NT_OTHER; break;
    }
    return v;
}

const char* windowsVersionName(uint32_t code) {
    switch (code) {
    case OS_WIN95: return "Windows 95";
    case OS_WIN98: return "Windows 98";
    case OS_WINME: return "Windows Me";
    case OS_WIN9X: return "Windows 9x";
    case OS_NT3: return "Windows NT3.x";
    case OS_NT4: return "Windows NT4.x";
    case OS_WIN2000: return "Windows 2000";
    case OS_WINXP: return "Windows XP";
    case OS_VISTA: return "Windows Vista";
    case OS_WIN7: return "Windows 7";
    case OS_NT_OTHER: return "Windows NTx";
    case OS_UNKNOWN: return "Unknown Win32";
    default: return "Unknown";
    }
}

bool isIncompatible(uint32_t osType, uint32_t supportedMask, uint32_t excludedMask) {
    // Exclusion wins over support. OS_NT_OTHER is 0xFF00, so one NT bit in the supported mask
    // admits it, and one in the excluded mask refuses it.
    return (osType & supportedMask) == 0 || (osType & excludedMask) != 0;
}

bool lacksAdminRights(uint32_t osType, uint32_t requireAdmin, int canWriteMachineSoftware) {
    return (osType & OS_NT_FAMILY) != 0 && (requireAdmin & 1) != 0 && canWriteMachineSoftware == 0;
}

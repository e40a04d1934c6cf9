#include "app/system_checks.h"
#include "app/setup_state.h"
#include "common/size_text.h"
#include "app/windows_version.h"
#include "common/exit_codes.h"
#include <stdio.h>

typedef BOOL(WINAPI* FreeSpaceExFunction)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER,
                                          PULARGE_INTEGER);

// Starts null, so a query made before the probe uses GetDiskFreeSpaceA.
static FreeSpaceExFunction freeSpaceEx;  // null: the old method

uint32_t detectWindowsVersion(uint32_t* major, uint32_t* minor, uint32_t* build) {
    OSVERSIONINFOA info;
    ZeroMemory(&info, sizeof info);
    // GetVersionExA reads this size to tell which structure it was given, so it must be set before
    // the call.
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    VersionRecord record = {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                            info.dwBuildNumber};
    WindowsVersion v = decodeWindowsVersion(record);
    // A caller may pass null for a number it does not need.
    if (major) *major = v.major;
    if (minor) *minor = v.minor;
    if (build) *build = v.build;
    return v.code;
}

int canWriteMachineSoftware() {
    HKEY key;
    // Tests the rights by opening the key with full access; nothing is written, and a failure of
    // any kind counts as no rights.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(key);
    return 1;
}

void probeFreeSpaceFunction() {
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    // The return value is 0 on failure, and the size needed when the buffer is too small; in both
    // cases the buffer can't be used as a path.
    if (n == 0 || n >= sizeof windows) windows[0] = '\0';
    freeSpaceEx = nullptr;
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    if (!kernel) return;
    FreeSpaceExFunction found = reinterpret_cast<FreeSpaceExFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetDiskFreeSpaceExA")));
    // kernel32 stays loaded for the life of the process, so the address stays good.
    FreeLibrary(kernel);
    if (!found) return;
    ULARGE_INTEGER available, total, free;
    // An export can exist and still be a stub that fails with ERROR_CALL_NOT_IMPLEMENTED. Another
    // error, such as an unusable path, still shows that the function is implemented, so it is
    // kept.
    if (found(windows, &available, &total, &free) || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        freeSpaceEx = found;
}

int64_t freeDiskSpace(const char* root) {
    if (freeSpaceEx) {
        ULARGE_INTEGER available, total, free;
        if (!freeSpaceEx(root, &available, &total, &free)) return -1;
        // The bytes available to the calling user, which a disk quota can make fewer than the
        // drive's free total.
        return static_cast<int64_t>(available.QuadPart);
    }
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return -1;
    // Widened before the first multiplication: 64 sectors of 512 bytes over 262,144 clusters make
    // 8,589,934,592 bytes, which would wrap to 0 in 32 bits.
    return static_cast<int64_t>(static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector *
                                freeClusters);
}

bool systemIncompatible() {
    return isIncompatible(setup.osType, setup.supportedOsMask, setup.excludedOsMask);
}

bool adminRightsMissing() {
    // The registry is only asked when the rule needs the answer.
    if ((setup.osType & OS_NT_FAMILY) == 0 || (setup.requireAdmin & 1) == 0) return false;
    return lacksAdminRights(setup.osType, setup.requireAdmin, canWriteMachineSoftware());
}

void showRefusal(HWND owner, const char* text) {
    // Set before the box opens, so the code already stands while the box waits for an answer.
    setup.exitCode = ExitRefused;
    MessageBoxA(owner, text, setup.caption, MB_OK | MB_ICONWARNING);
}

// The array reference keeps the capacity in the type, so sizeof gives the whole buffer and not a
// pointer's size.
static void incompatibleText(char (&text)[SCRATCH_CAPACITY]) {
    snprintf(text, sizeof text,
             "Unfortunately this version of %s is not compatible with the version of Windows "
             "you are running. You will not be able to install the program. Please check our "
             "website at %s for information regarding possible other versions.",
             setup.productName, setup.webSite);
}

static void adminText(char (&text)[SCRATCH_CAPACITY]) {
    snprintf(text, sizeof text,
             "The setup program for %s requires that you are logged on as Administrator or part "
             "of the Administrator group. Please exit the program, log off, then log on again "
             "with an adequate priviledge level.\n\nIf you are not responsible for this machine "
             "then please contact your system administrator instead.",
             setup.productName);
}

static void diskSpaceText(char (&text)[SCRATCH_CAPACITY], const char* root) {
    snprintf(text, sizeof text,
             "You do not have sufficient disk space on drive %s to install %s. You will need to "
             "free up some space before you will be able to perform this installation.",
             root, setup.productName);
}

void showIncompatibleMessage(HWND owner) {
    char text[SCRATCH_CAPACITY];
    incompatibleText(text);
    showRefusal(owner, text);
}

void showAdminMessage(HWND owner) {
    char text[SCRATCH_CAPACITY];
    adminText(text);
    showRefusal(owner, text);
}

// Stops at the first failing check and leaves text untouched when it answers 0. It shows no box
// and does not change setup.exitCode; that is left to the caller.
int installRefusal(char (&text)[SCRATCH_CAPACITY]) {
    if (systemIncompatible()) {
        incompatibleText(text);
        return 1;
    }
    if (adminRightsMissing()) {
        adminText(text);
        return 1;
    }
    char root[TEXT_CAPACITY];
    // The query gets the root and not installFolder, which may not exist yet.
    rootOfPath(setup.installFolder, root, sizeof root);
    int64_t free = freeDiskSpace(root);  // -1 on failure: never enough
    if (free >= static_cast<int64_t>(setup.requiredSize)) return 0;
    diskSpaceText(text, root);
    return 1;
}

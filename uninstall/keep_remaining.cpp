// The Windows side of keeping what remains: the log file and the entry's digest.
#include "uninstall/what_remains.h"
#include "uninstall/log_trust.h"
#include "common/fixed_text.h"
#include <windows.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The whole of bytes into a temporary file beside path, then over path. 0 or 1.
int replaceFile(const char* path, const unsigned char* bytes, uint32_t length) {
    char temporary[PLAN_PATH_CAPACITY + 4];
    if (copyText(temporary, path) || appendText(temporary, ".~n")) return 1;
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    bool whole = WriteFile(file, bytes, length, &written, nullptr) && written == length && FlushFileBuffers(file);
    CloseHandle(file);
    if (whole && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    DeleteFileA(temporary);
    return 1;
}

// The entry's digest value (the entry is "HKLM\...").
int setDigest(const char* entryKey, const char (&digest)[SHA256_HEX_CAPACITY]) {
    const char* below = strchr(entryKey, '\\');
    HKEY entry;
    if (!below || RegOpenKeyExA(HKEY_LOCAL_MACHINE, below + 1, 0, KEY_SET_VALUE, &entry) != ERROR_SUCCESS) return 1;
    LONG set = RegSetValueExA(entry, LOG_DIGEST_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(digest),
                              static_cast<DWORD>(strlen(digest) + 1));
    RegCloseKey(entry);
    return set != ERROR_SUCCESS;
}

// The digest of the file as it is now.
int fileDigest(const char* path, char (&hex)[SHA256_HEX_CAPACITY]) {
    unsigned char* bytes = nullptr;
    size_t length = 0;
    int read = readLogFileDigest(path, &bytes, &length, hex);
    free(bytes);
    return read != LogReadOk;
}

}  // namespace

int keepWhatRemains(const LogRecords& log, const RemovalPlan& plan, const bool* stays, const RemovalContext& context) {
    InstallLog remaining;
    if (!context.uninstallKey[0] || remainingLogText(log, plan, stays, &remaining)) return 1;
    char digest[SHA256_HEX_CAPACITY];
    logFileDigest(remaining, digest);
    char before[SHA256_HEX_CAPACITY];
    int failed = fileDigest(context.logPath, before) || setDigest(context.uninstallKey, digest);
    if (!failed) {
        unsigned char* bytes = reinterpret_cast<unsigned char*>(remaining.text);
        scrambleLogBytes(bytes, remaining.length);
        // The log that is there keeps serving when its successor cannot take its place.
        failed = replaceFile(context.logPath, bytes, remaining.length);
        if (failed) setDigest(context.uninstallKey, before);
    }
    discardInstallLog(&remaining);
    return failed;
}

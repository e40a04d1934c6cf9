/*
 * Builds the complete new content under a spare name in the target's own folder, closes it, and
 * only then moves it over the target. Until that last step the target is not touched, so a failed
 * write costs only the temporary file.
 */
#include "install/file_replace.h"
#include "common/fixed_text.h"

// A name beside the target: the target plus ".~j" and a digit, at most 259 characters
// for a target of 255. CREATE_NEW keeps a file of that name that is not ours untouched.
static HANDLE createTemporaryBeside(const char* path, char (&temporary)[MAX_PATH]) {
    for (char digit = '0'; digit <= '9'; digit++) {
        char suffix[] = {'.', '~', 'j', digit, '\0'};
        if (copyText(temporary, path) || appendText(temporary, suffix)) return INVALID_HANDLE_VALUE;
        HANDLE file = CreateFileA(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name that is already in use leads to the next digit; another error ends the
        // search with the invalid handle.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

static int writeAll(HANDLE file, const void* data, uint32_t size, uint64_t fileTime) {
    DWORD written = 0;
    if (size && (!WriteFile(file, data, size, &written, nullptr) || written != size)) return 1;
    if (fileTime) {
        FILETIME t;
        t.dwLowDateTime = static_cast<DWORD>(fileTime);
        t.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
        if (!SetFileTime(file, &t, &t, &t)) return 1;
    }
    return 0;
}

int replaceFileContent(const char* path, const void* data, uint32_t size, uint64_t fileTime) {
    char temporary[MAX_PATH];
    HANDLE file = createTemporaryBeside(path, temporary);
    if (file == INVALID_HANDLE_VALUE) return 1;
    int failed = writeAll(file, data, size, fileTime);
    // The handle was opened without delete sharing, so the file cannot be renamed until it is
    // closed.
    if (!CloseHandle(file)) failed = 1;
    if (!failed) {
        DWORD attributes = GetFileAttributesA(path);
        bool existed = attributes != INVALID_FILE_ATTRIBUTES;
        // MoveFileExA does not replace a read-only file, so the attributes are cleared first and
        // restored if the move fails.
        if (existed) SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        if (!MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
            failed = 1;
            if (existed) SetFileAttributesA(path, attributes);
        }
    }
    if (failed) DeleteFileA(temporary);
    return failed;
}

#include "common/account_file.h"
#include <windows.h>
#include <string.h>

static int writeAccount(const char* path, DWORD disposition, const char* const* pieces, int count) {
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    int failed = 0;
    for (int i = 0; i < count; i++) {
        DWORD length = static_cast<DWORD>(strlen(pieces[i])), written = 0;
        if (!WriteFile(file, pieces[i], length, &written, nullptr) || written != length) failed = 1;
    }
    CloseHandle(file);
    return failed;
}

int startAccountFile(const char* path, const char* firstLine) {
    const char* const pieces[] = {firstLine, "\r\n"};
    return !path || !path[0] || writeAccount(path, CREATE_ALWAYS, pieces, 2);
}

void accountFileLine(const char* path, const char* label, const char* text) {
    if (!path || !path[0]) return;
    const char* const pieces[] = {label, ": ", text ? text : "", "\r\n"};
    writeAccount(path, OPEN_ALWAYS, pieces, 4);
}

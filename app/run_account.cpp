#include "app/run_account.h"
#include "app/setup_state.h"
#include <string.h>

// Each line is appended through a handle of its own, so that what was written before a
// crash or a kill is on the disk.
static int writeAccount(DWORD disposition, const char* const* pieces, int count) {
    HANDLE file = CreateFileA(setup.accountPath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    int failed = 0;
    for (int i = 0; i < count; i++) {
        DWORD length = static_cast<DWORD>(strlen(pieces[i])), written = 0;
        if (!WriteFile(file, pieces[i], length, &written, nullptr) || written != length) failed = 1;
    }
    CloseHandle(file);
    return failed;
}

int startAccount(const char* firstLine) {
    const char* const pieces[] = {firstLine, "\r\n"};
    return writeAccount(CREATE_ALWAYS, pieces, 2);
}

void accountLine(const char* label, const char* text) {
    if (!setup.accountPath[0]) return;
    const char* const pieces[] = {label, ": ", text ? text : "", "\r\n"};
    writeAccount(OPEN_ALWAYS, pieces, 4);
}

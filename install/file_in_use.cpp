#include "install/file_in_use.h"
#include "app/setup_state.h"
#include <stdio.h>

bool heldByAnotherProgram(const char* path) {
    // Sharing everything ourselves: only what another holder refuses makes this fail.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

HeldFileAnswer settleHeldFile(HWND parent, const char* path) {
    if (!heldByAnotherProgram(path)) return HeldFileFree;
    if (setup.silent) return HeldFileStillHeld;
    char text[2 * MAX_PATH + 256];
    snprintf(text, sizeof text,
             "The file\r\n%s\r\nis in use by another program and cannot be replaced.\r\n\r\nClose that program, "
             "then click Retry. Cancel stops the installation and undoes its changes.",
             path);
    do {
        // An Abort confirmed from the background window meanwhile stops the run as Cancel.
        if (MessageBoxA(parent, text, setup.caption, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY ||
            setup.abortRequested) {
            setup.abortRequested = 1;
            return HeldFileCancelled;
        }
    } while (heldByAnotherProgram(path));
    return HeldFileFreed;
}

// Holds the one-at-a-time lock of an Uninstall entry as a running setup would:
//   hold_lock "ENTRY NAME" MARKER
// takes the lock, writes MARKER and keeps the lock until MARKER is deleted.
#include <windows.h>
#include <stdio.h>
#include "common/run_lock.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: hold_lock \"ENTRY NAME\" MARKER\n");
        return 2;
    }
    char name[RUN_LOCK_NAME_CAPACITY];
    runLockName(argv[1], name);
    RunLock lock;
    if (takeRunLock(&lock, name, 10000) != RunLockTaken) return 1;
    HANDLE marker = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(marker);
    while (GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) Sleep(20);
    releaseRunLock(&lock);
    return 0;
}

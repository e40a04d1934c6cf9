#include "common/run_lock.h"
#include "common/fixed_text.h"
#include <windows.h>

// One lock for every session of the machine: "Global\" where sessions exist; systems
// without them ignore the prefix or refuse the name, and then the plain name serves.
// A lock that another account made and keeps from us is busy, never a second lock.
static HANDLE openMutex(const char* name) {
    char global[RUN_LOCK_NAME_CAPACITY + 8];
    if (copyText(global, "Global\\") || appendText(global, name)) return nullptr;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, global);
    DWORD error = GetLastError();
    if (mutex || error == ERROR_ACCESS_DENIED) return mutex;
    if (error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME && error != ERROR_BAD_PATHNAME) return nullptr;
    return CreateMutexA(nullptr, FALSE, name);
}

int takeRunLock(RunLock* lock, const char* name, unsigned long waitMs) {
    lock->mutex = nullptr;
    HANDLE mutex = openMutex(name);
    if (!mutex) return GetLastError() == ERROR_ACCESS_DENIED ? RunLockBusy : RunLockFailed;
    // An abandoned lock is free: its holder ended, and what it left is its journal's to undo.
    DWORD waited = WaitForSingleObject(mutex, waitMs);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        lock->mutex = mutex;
        return RunLockTaken;
    }
    CloseHandle(mutex);
    return waited == WAIT_TIMEOUT ? RunLockBusy : RunLockFailed;
}

void releaseRunLock(RunLock* lock) {
    if (!lock->mutex) return;
    ReleaseMutex(lock->mutex);
    CloseHandle(lock->mutex);
    lock->mutex = nullptr;
}

// One setup or uninstaller of a product at a time. Each takes the named lock of the
// product's Uninstall entry before it reads or writes anything of the product and holds
// it to its end; what every product shares (the uninstaller in the Windows folder) has
// a lock of its own for the whole machine. The locks are named mutexes: one that its
// holder left by ending or being killed is free again.
#pragma once
#include <stddef.h>

enum { RUN_LOCK_NAME_CAPACITY = 64 };

// The lock name of the Uninstall entry called entryName (the product's key name):
// "JovSetup-" and 32 hexadecimal digits of the SHA-256 of the name in lower case, as
// entry names ignore ASCII case and mutex names do not.
void runLockName(const char* entryName, char (&name)[RUN_LOCK_NAME_CAPACITY]);
// The lock of what all products share.
extern const char SHARED_RUN_LOCK_NAME[];

// Windows. A lock held by this thread, or not.
struct RunLock {
    void* mutex;  // null when not held
};

enum RunLockResult {
    RunLockTaken = 0,
    RunLockBusy,    // another process or thread holds it
    RunLockFailed,  // the system refused the mutex
};

// Tries to take the lock called name, waiting at most waitMs.
int takeRunLock(RunLock* lock, const char* name, unsigned long waitMs);
// Gives it back (nothing when not held). Only the thread that took it may.
void releaseRunLock(RunLock* lock);

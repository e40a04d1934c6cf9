#include "uninstall/product_lock.h"
#include "uninstall/log_trust.h"
#include "uninstall/uninstall_entry.h"
#include "common/exit_codes.h"
#include "common/fixed_text.h"
#include "install/log_records.h"
#include <windows.h>
#include <stdio.h>

namespace {

const char caption[] = "JovSetup Uninstall";

bool namesAnEntry(const LogRecord& r) { return entryNameOfRecord(r) != nullptr; }

// The entry's name by what the log records, read no further than the record that names
// it (the log is read whole again once the lock is held: it may change until then).
// The log is not trusted yet, and needs not be: a wrong name only takes another
// product's lock for a moment.
void entryOfLog(const char* logPath, char (&name)[ENTRY_NAME_CAPACITY]) {
    name[0] = '\0';
    static LogRecord record;
    if (findLogRecord(logPath, namesAnEntry, &record) == LogReadOk) copyTextCut(name, entryNameOfRecord(record));
    if (!name[0]) findLogEntry(logPath, nullptr, "", name);
}

}  // namespace

int reportBusy(int quiet) {
    if (!quiet) {
        char text[256];
        snprintf(text, sizeof text, "Nothing was removed: %s.\r\n\r\nTry again when it has finished.", RUN_BUSY_TEXT);
        MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION);
    }
    return ExitBusy;
}

int lockProductOfLog(const char* logPath, int quiet, RunLock* lock) {
    lock->mutex = nullptr;
    char entry[ENTRY_NAME_CAPACITY];
    entryOfLog(logPath, entry);
    if (!entry[0]) return ExitDone;
    char name[RUN_LOCK_NAME_CAPACITY];
    runLockName(entry, name);
    char text[256];
    snprintf(text, sizeof text, "The product cannot be removed now: %s.\r\n\r\nWhen it has finished, click Retry.",
             RUN_BUSY_TEXT);
    while (takeRunLock(lock, name, 0) != RunLockTaken)
        if (quiet || MessageBoxA(nullptr, text, caption, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY)
            return ExitBusy;
    return ExitDone;
}

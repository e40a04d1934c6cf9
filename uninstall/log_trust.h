// Whether an install log is the one its setup wrote. The log lies in a folder that others
// may be able to write; the product's uninstall entry, which only an administrator can
// write, names the log's path in its UninstallString and holds the digest of its bytes.
#pragma once
#include <stddef.h>
#include "common/sha256.h"
#include "install/log_records.h"

enum LogTrust {
    LogTrusted = 0,
    LogNotRegistered,  // no uninstall entry names this log
    LogChanged,        // the entry that names it holds no digest or another one
};

// 1 when command (an UninstallString) runs a program with [/quiet] and logPath, the
// path compared ignoring ASCII case.
int commandNamesLog(const char* command, const char* logPath);

// A short text saying why a log is not trusted.
const char* logTrustProblem(int trust);

// The key under which the machine lists installed products, and that key with its root.
extern const char UNINSTALL_KEY[];       // "Software\Microsoft\Windows\CurrentVersion\Uninstall"
extern const char UNINSTALL_KEY_PATH[];  // "HKLM\" and UNINSTALL_KEY

// The entry's name when keyPath is an uninstall entry itself (UNINSTALL_KEY_PATH, a
// backslash and one level, ASCII case ignored); null otherwise.
const char* uninstallEntryName(const char* keyPath);
// The uninstall entry a key record ("CK") names, or null when it names none.
const char* entryNameOfRecord(const LogRecord& r);
// The uninstall entry the log's setup made: the name of the first key record that is
// one; "" when the log records none.
const char* recordedEntryName(const LogRecords& log);

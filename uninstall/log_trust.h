// Whether an install log is the one its setup wrote. The log lies in a folder that others
// may be able to write; the product's uninstall entry, which only an administrator can
// write, names the log's path in its UninstallString and holds the digest of its bytes.
#pragma once
#include <stddef.h>
#include "common/sha256.h"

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

// Windows: looks through the machine's uninstall entries for one whose UninstallString
// names logPath and whose digest value is digestHex. LogTrusted with the entry's key
// path ("HKLM\...") in entryKey, otherwise entryKey is empty.
int findLogEntry(const char* logPath, const char* digestHex, char* entryKey, size_t capacity);

// The product's Uninstall entry as an earlier installation left it: where that
// installation is, which log the entry names and vouches for, and its version.
#pragma once
#include "install/earlier_install.h"
#include "common/sha256.h"

struct InstalledEntry {
    char folder[EARLIER_TEXT_CAPACITY];   // InstallLocation with a trailing backslash
    char logPath[EARLIER_TEXT_CAPACITY];  // the log its UninstallString names
    char version[EARLIER_TEXT_CAPACITY];  // DisplayVersion
    char digest[SHA256_HEX_CAPACITY];     // the log's digest as the setup wrote it
};

// The entry of productName. 0, or 1 when there is none, or its folder is not a plain
// full path, or its command names no log.
int readInstalledEntry(const char* productName, InstalledEntry* out);

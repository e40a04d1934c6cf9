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

// While a run moves the product to another folder, the entry also names the earlier
// installation it moves from, until the run has succeeded or been rolled back; a run
// killed meanwhile leaves them for the next run, which finds the earlier copy there.
extern const char EARLIER_LOCATION_VALUE[];  // "JovSetupEarlierLocation"
extern const char EARLIER_COMMAND_VALUE[];   // "JovSetupEarlierUninstallString"

// The entry of productName; with moving, the earlier installation a move that did not
// finish names instead. 0, or 1 when there is none, or its folder is not a plain full
// path, or its command names no log.
int readInstalledEntry(const char* productName, InstalledEntry* out, bool moving = false);

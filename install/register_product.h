// Registering the installed product: its key, App Paths, the uninstall entry and the
// uninstaller program in the Windows folder; after the log is written, its digest.
#pragma once
#include <stdint.h>
#include "common/sha256.h"

// The four steps in order; bar 3 moves to base + i + 1 of total after step i.
// -3 done, -5 a step failed.
int32_t registerProduct(uint32_t base, uint32_t total);

// Stores the digest of the install log as written in the uninstall entry, which the
// uninstaller requires before it trusts the log. Call right after writing the log. 0 or 1.
int registerLogDigest();


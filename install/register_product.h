// Registering the installed product: its key, App Paths, the uninstall entry and the
// uninstaller program in the Windows folder.
#pragma once
#include <stdint.h>

// The four steps in order; bar 3 moves to base + i + 1 of total after step i.
// -3 done, -5 a step failed.
int32_t registerProduct(uint32_t base, uint32_t total);
